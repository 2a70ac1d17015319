'use strict';
// node-media-server's RTMP server on a loopback port chosen by the system, for the player's
// network tests: a real peer written by others. Prints the port as the first stdout line and
// stops when stdin closes.
const Context = require('node-media-server/src/core/context.js');
const logger = require('node-media-server/src/core/logger.js');

// The server is made only for a configured port; the listen below takes any free one.
Context.config = { bind: '127.0.0.1', rtmp: { port: 1 }, auth: { play: false, publish: false } };
logger.level = process.env.NMS_LOG || 'error';
const NodeRtmpServer = require('node-media-server/src/server/rtmp_server.js');

const rtmp = new NodeRtmpServer();
rtmp.tcpServer.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${rtmp.tcpServer.address().port}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.on('close', () => process.exit(0));
process.stdin.resume();
