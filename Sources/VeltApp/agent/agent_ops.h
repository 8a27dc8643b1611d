// The ops an agent asks Velt for, with the arguments each takes: the table velt-mcp's tools are
// forwarded to. Handlers are set by whoever carries the ops out (OpTable::setHandler); an op without
// one answers that this Velt cannot do it yet.
#pragma once

#include "op_table.h"

namespace velt::agent {

// Every op of the agent socket, without handlers.
OpTable agent_op_table();

}  // namespace velt::agent
