// The official MCP TypeScript SDK client drives the real velt-mcp, which forwards to a server built
// on the app's agent channel: a found plug-in, checked and refused arguments, an op not yet served,
// a second server refused, `--ask`, and quit_velt ending it.
// Usage: node agent_channel.mjs <velt-mcp> <velt-agent-test-server>
// Exits 77 (skipped) when the SDK is not installed (npm ci --prefix Tests/mcp/client).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { Client, StdioClientTransport } from './sdk.mjs';

const [veltMcp, server] = process.argv.slice(2);
const home = mkdtempSync(join(tmpdir(), 'velt-agent-channel-'));
const environment = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data') };

// The kept scan the server answers find_plugins from: ZamCompX2 in two formats among others.
const scanEntry = (format, name, category) => ({
  format, path: `/usr/lib/${format}/${name}.${format}`, uid: `${name}-uid`, name, vendor: 'Damien Zammit', category, discoversPresets: false,
});
mkdirSync(join(home, 'data', 'Velt'), { recursive: true, mode: 0o700 });
writeFileSync(join(home, 'data', 'Velt', 'plugins.json'), JSON.stringify({
  version: 1,
  fingerprint: 'fixture',
  plugins: [scanEntry('vst3', 'ZamCompX2', 'dynamics'), scanEntry('vst3', 'ZamVerb', 'reverb'),
    scanEntry('clap', 'ZamCompX2', 'dynamics'), scanEntry('clap', 'ZamGate', 'dynamics'), scanEntry('clap', 'ZamEQ2', 'eq')],
}));

function startServer() {
  const child = spawn(server, [], { env: environment, stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', (line) => (line === 'ready' ? resolve(child) : reject(new Error(`server said ${line}`))));
    child.once('error', reject);
  });
}

const ask = (...words) => spawnSync(server, ['--ask', ...words], { env: environment, encoding: 'utf8' });
const call = async (client, name, args) => {
  const answer = await client.callTool({ name, arguments: args });
  assert.equal(answer.content.length, 1);
  return { text: answer.content[0].text, isError: answer.isError === true };
};

let app;
let client;
try {
  app = await startServer();
  const second = spawnSync(server, [], { env: environment, encoding: 'utf8' });
  assert.equal(second.status, 1);
  assert.equal(second.stderr, `Velt is already running; it answers on ${join(home, 'data', 'Velt', 'agent.sock')}.\n`);

  const transport = new StdioClientTransport({ command: veltMcp, args: [], env: environment, stderr: 'pipe' });
  client = new Client({ name: 'velt-agent-channel-test', version: '1.0.0' });
  await client.connect(transport);

  const found = await call(client, 'find_plugins', { search: 'compressor' });
  assert.equal(found.isError, false, found.text);
  assert.deepEqual(JSON.parse(found.text), {
    plugins: [
      { formats: ['CLAP', 'VST3'], inserts: 'CLAP', kind: 'dynamics', maker: 'Damien Zammit', name: 'ZamCompX2' },
      { formats: ['CLAP'], inserts: 'CLAP', kind: 'dynamics', maker: 'Damien Zammit', name: 'ZamGate' },
    ],
  });
  assert.equal(JSON.parse((await call(client, 'find_plugins', {})).text).plugins.length, 4);

  assert.deepEqual(await call(client, 'status', {}), {
    text: '{"bufferSize":256,"openAtLogin":false,"sampleRate":48000,"state":"Not Processing"}', isError: false,
  });
  assert.deepEqual(await call(client, 'presets', { plugin: 'three' }), {
    text: '"plugin" of presets must be a whole number, not a string ("three").', isError: true,
  });
  assert.deepEqual(await call(client, 'find_plugins', { serch: 'eq' }), {
    text: 'find_plugins has no argument "serch"; it takes "search" (a string).', isError: true,
  });
  assert.deepEqual(await call(client, 'chains', {}), { text: 'This Velt cannot do "chains" yet.', isError: true });

  const asked = ask('find_plugins', '{"search":"reverb"}');
  assert.equal(asked.status, 0, asked.stderr);
  assert.equal(JSON.parse(asked.stdout).plugins[0].name, 'ZamVerb');
  const refused = ask('set_parameter', '{"plugin":1}');
  assert.equal(refused.status, 1);
  assert.match(refused.stderr, /^Velt: set_parameter needs "parameter", a string;/);

  assert.deepEqual(await call(client, 'quit_velt', {}), { text: '{"quitting":true}', isError: false });
  const status = await new Promise((resolve) => (app.exitCode !== null ? resolve(app.exitCode) : app.once('exit', resolve)));
  assert.equal(status, 0);
  assert.equal(existsSync(join(home, 'data', 'Velt', 'agent.sock')), false);
  assert.deepEqual(await call(client, 'status', {}), { text: 'Velt is not running; open_velt opens it.', isError: true });
  const notRunning = ask('status');
  assert.equal(notRunning.status, 1);
  assert.equal(notRunning.stderr, 'Velt: Velt is not running.\n');

  await client.close();
  client = undefined;
  console.log('velt-mcp carried the MCP SDK client\'s calls to the agent channel and back');
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  if (client) await client.close().catch(() => {});
  if (app && app.exitCode === null) app.kill('SIGKILL');
  rmSync(home, { recursive: true, force: true });
}
