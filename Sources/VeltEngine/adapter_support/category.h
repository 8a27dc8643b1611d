// One category word from a plug-in's feature tags; shared by every adapter.
#pragma once

#include <string>

namespace mosk {

// Lower-cases the tags (ASCII) and answers the first matching family by plain substring search:
// "limiter" (limiter, maximizer), "reverb" (reverb, room), "delay", "dynamics" (compressor,
// dynamics, gate, expander, transient, de-esser), "eq" (eq, filter); otherwise "".
std::string category_from_tags(std::string tags);

}  // namespace mosk
