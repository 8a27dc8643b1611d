// The official MCP TypeScript SDK's client classes, for the scripts beside this one. A script that
// imports this ends with status 77 (skipped) when the SDK is not installed (npm ci --prefix Tests/mcp/client).
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, 'node_modules', '@modelcontextprotocol', 'sdk'))) {
  console.log('skipped: @modelcontextprotocol/sdk is not installed in Tests/mcp/client');
  process.exit(77);
}
export const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
export const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
