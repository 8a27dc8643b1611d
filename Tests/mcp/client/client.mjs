// The official MCP TypeScript SDK client against velt-mcp over stdio: initialize, list the tools and
// call one against the stand-in app. Usage: node client.mjs <velt-mcp> <velt-standin-app>
// Exits 77 (skipped) when the SDK is not installed (npm ci --prefix Tests/mcp/client).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { Client, StdioClientTransport } from './sdk.mjs';

const [veltMcp, standinApp] = process.argv.slice(2);
const home = mkdtempSync(join(tmpdir(), 'velt-mcp-client-'));
const userEnvironment = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, 'data'),
  VELT_STANDIN_SCRIPT: join(home, 'script'),
  VELT_STANDIN_LOG: join(home, 'requests.log'),
};

// The stand-in app answers the one call with a result whose keys come unsorted and holds a double.
const chains = '{"chains":[{"plugins":[{"name":"Echo/Delay","id":1,"delay":0.1}],"inSound":true,"id":"c-1"}]}';
writeFileSync(userEnvironment.VELT_STANDIN_SCRIPT, `reply {"result":${chains}}\n`);

function startStandinApp() {
  const app = spawn(standinApp, [], { env: userEnvironment, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: app.stdout });
    lines.once('line', (line) => (line === 'ready' ? resolve(app) : reject(new Error(`stand-in said ${line}`))));
    app.once('error', reject);
  });
}

let app;
let client;
try {
  app = await startStandinApp();
  const transport = new StdioClientTransport({ command: veltMcp, args: [], env: userEnvironment, stderr: 'pipe' });
  let errors = '';
  transport.stderr.on('data', (chunk) => (errors += chunk));
  client = new Client({ name: 'velt-mcp-test', version: '1.0.0' });
  await client.connect(transport);

  assert.deepEqual(client.getServerVersion(), { name: 'velt', version: '1' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  assert.match(client.getInstructions(), /^Velt inserts audio plug-ins .* the person at the Mac can\.$/);
  await client.ping();

  const { tools } = await client.listTools();
  assert.equal(tools.length, 29);
  assert.deepEqual(tools.map((tool) => tool.name).slice(0, 3), ['status', 'chains', 'inputs_and_outputs']);
  assert.equal(tools[28].name, 'quit_velt');
  const setParameter = tools.find((tool) => tool.name === 'set_parameter');
  assert.deepEqual(setParameter.inputSchema.required, ['plugin', 'parameter']);
  assert.deepEqual(setParameter.annotations, { readOnlyHint: false });

  const answer = await client.callTool({ name: 'chains', arguments: {} });
  assert.deepEqual(answer.content, [
    { type: 'text', text: '{"chains":[{"id":"c-1","inSound":true,"plugins":[{"delay":0.1,"id":1,"name":"Echo/Delay"}]}]}' },
  ]);
  assert.equal(answer.isError, undefined);
  const request = JSON.parse(readFileSync(userEnvironment.VELT_STANDIN_LOG, 'utf8'));
  assert.deepEqual(request, { v: 1, id: 1, op: 'chains', args: {} });

  // The stand-in app ends after its one answer; the next call finds no app.
  await new Promise((resolve) => (app.exitCode !== null ? resolve() : app.once('exit', resolve)));
  const notRunning = await client.callTool({ name: 'status', arguments: {} });
  assert.deepEqual(notRunning, {
    content: [{ type: 'text', text: 'Velt is not running; open_velt opens it.' }],
    isError: true,
  });

  await client.close();
  client = undefined;
  assert.equal(errors, '', 'velt-mcp writes nothing to standard error');
  console.log('velt-mcp answered the MCP SDK client: 29 tools, one call through the stand-in app');
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  if (client) await client.close().catch(() => {});
  if (app && app.exitCode === null) app.kill('SIGKILL');
  rmSync(home, { recursive: true, force: true });
}
