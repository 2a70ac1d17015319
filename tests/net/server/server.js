'use strict';
// A loopback RTMP peer for the player's network tests: handshake, chunk streams, `connect`
// for the application "torvane" and non-persistent remote shared objects with room
// semantics. It is written apart from the player's C++ client (its own chunk code, AMF from
// npm libraries) so that the two cannot share a mistake.
//
// Usage: node server.js [--idle-ms N] [--chunk-size N] [--window N] [--ignore-shared-objects 1]
//                       [--relay-raw 1]
// --relay-raw passes slot values and broadcasts on as their sender encoded them, decoding only for a
// client of the other encoding: for load runs, since the AMF0 library's writer takes seconds
// over a value of 50 KB. The tests leave it off, so every value crosses this server's own AMF.
// Prints the port it listens on (127.0.0.1, chosen by the system) as the first stdout line.
// Stops when stdin closes, or after N ms (30000) without a client.
//
// Test hooks, as calls on the connection: "echo" answers its arguments, "getStats" answers
// what this client sent at protocol level, "closeConnection" makes the server drop it.

const net = require('net');
const crypto = require('crypto');
const amf = require('./amf');

const options = { idleMs: 30000, chunkSize: 4096, window: 8192, ignoreSharedObjects: false, relayRaw: false };
for (let i = 2; i < process.argv.length; i += 2) {
  const value = Number(process.argv[i + 1]);
  if (process.argv[i] === '--idle-ms') options.idleMs = value;
  else if (process.argv[i] === '--chunk-size') options.chunkSize = value;
  else if (process.argv[i] === '--window') options.window = value;
  else if (process.argv[i] === '--ignore-shared-objects') options.ignoreSharedObjects = value !== 0;
  else if (process.argv[i] === '--relay-raw') options.relayRaw = value !== 0;
}

const HANDSHAKE = 1536;
const MAX_MESSAGE = 1 << 20;
const SO_AMF0 = 19;
const SO_AMF3 = 16;
const SO = { use: 1, release: 2, requestChange: 3, change: 4, success: 5, sendMessage: 6,
  status: 7, clear: 8, remove: 9, requestRemove: 10, useSuccess: 11 };

// name -> { version, slots: Map(slot -> { value, raw, encoding, owner }), clients: Set }; a slot
// holds its decoded value, or with --relay-raw the bytes its sender wrote in its encoding.
const rooms = new Map();
const sessions = new Set();
let idleTimer = null;

function log(...args) { process.stderr.write(`[rtmp-server] ${args.join(' ')}\n`); }

function armIdle() {
  if (idleTimer) clearTimeout(idleTimer);
  idleTimer = sessions.size === 0 ? setTimeout(() => { log('idle, stopping'); process.exit(0); }, options.idleMs) : null;
}

function u16(value) { const b = Buffer.alloc(2); b.writeUInt16BE(value); return b; }
function u32(value) { const b = Buffer.alloc(4); b.writeUInt32BE(value >>> 0); return b; }
function shortText(text) { const t = Buffer.from(text, 'utf8'); return Buffer.concat([u16(t.length), t]); }

class Session {
  constructor(socket) {
    this.socket = socket;
    this.input = Buffer.alloc(0);
    this.stage = 'c0c1';
    this.inChunk = 128;
    this.outChunk = 128;
    this.streams = new Map();
    this.encoding = 0;
    this.connected = false;
    this.rooms = new Set();
    this.stats = { acknowledgements: 0, pingResponses: 0, chunkSize: 128, windowAckSize: 0 };
    this.epoch = Date.now();
  }

  drop(reason) {
    log('dropping client:', reason);
    this.socket.destroy();
  }

  onData(data) {
    this.input = Buffer.concat([this.input, data]);
    try {
      if (this.stage === 'c0c1') {
        if (this.input.length < 1 + HANDSHAKE) return;
        if (this.input[0] !== 3) throw new Error(`version ${this.input[0]}`);
        const c1 = this.input.subarray(1, 1 + HANDSHAKE);
        const s1 = Buffer.concat([u32(0), u32(0), crypto.randomBytes(HANDSHAKE - 8)]);
        this.socket.write(Buffer.concat([Buffer.from([3]), s1, c1]));
        this.input = this.input.subarray(1 + HANDSHAKE);
        this.stage = 'c2';
      }
      if (this.stage === 'c2') {
        if (this.input.length < HANDSHAKE) return;
        this.input = this.input.subarray(HANDSHAKE);
        this.stage = 'chunks';
      }
      while (this.readChunk()) { /* next */ }
    } catch (error) {
      this.drop(error.message);
    }
  }

  // One chunk from the input, or false when it is not all there yet.
  readChunk() {
    const b = this.input;
    if (b.length < 1) return false;
    const fmt = b[0] >> 6;
    let csid = b[0] & 0x3f;
    let n = 1;
    if (csid === 0) { if (b.length < 2) return false; csid = 64 + b[1]; n = 2; }
    else if (csid === 1) { if (b.length < 3) return false; csid = 64 + b[1] + 256 * b[2]; n = 3; }
    const headerSize = [11, 7, 3, 0][fmt];
    if (b.length < n + headerSize) return false;
    let state = this.streams.get(csid);
    if (!state) {
      // A first header of type 1 or 2 leaves its omitted fields at zero (librtmp starts its
      // acknowledgements that way); a bare continuation has nothing to continue.
      if (fmt === 3) throw new Error(`chunk stream ${csid} continues nothing`);
      state = { timestamp: 0, length: 0, type: 0, streamId: 0, extended: false, parts: [], have: 0 };
    }
    const h = n;
    let stamp = fmt < 3 ? b.readUIntBE(h, 3) : 0;
    const extended = fmt < 3 ? stamp === 0xffffff : state.extended;
    n += headerSize;
    if (extended) { if (b.length < n + 4) return false; const ext = b.readUInt32BE(n); n += 4; if (fmt < 3) stamp = ext; }
    let length = state.length;
    let type = state.type;
    if (fmt <= 1) { length = b.readUIntBE(h + 3, 3); type = b[h + 6]; }
    if (length > MAX_MESSAGE) throw new Error(`message of ${length} bytes`);
    const body = Math.min(this.inChunk, length - state.have);
    if (b.length < n + body) return false;
    if (fmt === 0) { state.timestamp = stamp; state.streamId = b.readUInt32LE(h + 7); }
    else if (fmt < 3) state.timestamp += stamp;
    state.length = length;
    state.type = type;
    state.extended = extended;
    state.parts.push(b.subarray(n, n + body));
    state.have += body;
    this.streams.set(csid, state);
    this.input = b.subarray(n + body);
    if (state.have === state.length) {
      const payload = Buffer.concat(state.parts);
      state.parts = [];
      state.have = 0;
      this.onMessage(type, payload);
    }
    return true;
  }

  send(type, payload, csid = 3, streamId = 0) {
    const timestamp = (Date.now() - this.epoch) >>> 0;
    const chunks = [];
    for (let offset = 0; offset === 0 || offset < payload.length; offset += this.outChunk) {
      if (offset === 0) {
        const header = Buffer.alloc(12);
        header[0] = csid;
        header.writeUIntBE(Math.min(timestamp, 0xfffffe), 1, 3);
        header.writeUIntBE(payload.length, 4, 3);
        header[7] = type;
        header.writeUInt32LE(streamId, 8);
        chunks.push(header);
      } else {
        chunks.push(Buffer.from([0xc0 | csid]));
      }
      chunks.push(payload.subarray(offset, offset + this.outChunk));
    }
    this.socket.write(Buffer.concat(chunks));
  }

  control(type, value) { this.send(type, u32(value), 2); }

  command(values) { this.send(20, amf.writeAll(values)); }

  onMessage(type, payload) {
    switch (type) {
      case 1: this.inChunk = payload.readUInt32BE(0) & 0x7fffffff; this.stats.chunkSize = this.inChunk; break;
      case 3: this.stats.acknowledgements += 1; break;
      case 4: if (payload.readUInt16BE(0) === 7) this.stats.pingResponses += 1; break;
      case 5: this.stats.windowAckSize = payload.readUInt32BE(0); break;
      case 17: this.onCommand(amf.readAll(payload.subarray(1))); break;
      case 20: this.onCommand(amf.readAll(payload)); break;
      case SO_AMF0: this.onSharedObject(payload); break;
      case SO_AMF3: this.onSharedObject(payload.subarray(1)); break;
      default: break;
    }
  }

  onCommand(values) {
    const [name, transaction] = values;
    if (name === 'connect') return this.onConnect(values[2] || {});
    if (!this.connected) throw new Error(`${name} before connect`);
    if (name === 'closeConnection') { this.socket.destroy(); return undefined; }
    if (name === 'echo') return this.command(['_result', transaction, null, ...values.slice(3)]);
    if (name === 'getStats') return this.command(['_result', transaction, null, { ...this.stats }]);
    if (name === '_result' || name === '_error') return undefined;
    if (transaction) this.command(['_error', transaction, null, { level: 'error', code: 'NetConnection.Call.Failed', description: `no method ${name}` }]);
    return undefined;
  }

  onConnect(info) {
    if (info.app !== 'torvane') {
      this.command(['_error', 1, null, { level: 'error', code: 'NetConnection.Connect.Rejected', description: `unknown application ${info.app}` }]);
      this.socket.end();
      return;
    }
    this.encoding = info.objectEncoding === 3 ? 3 : 0;
    this.control(5, options.window);
    this.send(6, Buffer.concat([u32(options.window), Buffer.from([2])]), 2);
    this.control(1, options.chunkSize);
    this.outChunk = options.chunkSize;
    this.connected = true;
    this.command(['_result', 1, { capabilities: 31 },
      { level: 'status', code: 'NetConnection.Connect.Success', description: 'Connection succeeded.', objectEncoding: this.encoding }]);
    this.send(4, Buffer.concat([u16(6), u32(Date.now() - this.epoch)]), 2);
  }

  // Events for this client, in its encoding.
  sendSharedObject(room, name, events) {
    const amf3 = this.encoding === 3;
    const parts = [shortText(name), u32(room.version), u32(0), u32(0)];
    for (const [type, data] of events) parts.push(Buffer.from([type]), u32(data.length), data);
    const body = Buffer.concat(parts);
    this.send(amf3 ? SO_AMF3 : SO_AMF0, amf3 ? Buffer.concat([Buffer.from([0]), body]) : body);
  }

  slotEvent(type, slot, value) {
    return [type, value === undefined ? shortText(slot) : Buffer.concat([shortText(slot), amf.writeAll([value], this.encoding === 3)])];
  }

  // The change event of a slot for this client.
  changeEvent(slot, entry) {
    if (entry.raw && entry.encoding === this.encoding) return [SO.change, Buffer.concat([shortText(slot), entry.raw])];
    if (entry.value === undefined) [, entry.value] = amf.readOne(entry.raw, 0);
    return this.slotEvent(SO.change, slot, entry.value);
  }

  onSharedObject(payload) {
    if (!this.connected) throw new Error('shared object before connect');
    if (options.ignoreSharedObjects) return; // as a server without rooms does
    let n = 0;
    const nameLength = payload.readUInt16BE(n); n += 2;
    const name = payload.toString('utf8', n, n + nameLength); n += nameLength;
    n += 12; // version, flags, reserved
    if (n > payload.length) throw new Error('short shared-object header');
    while (n < payload.length) {
      const type = payload[n];
      const length = payload.readUInt32BE(n + 1);
      n += 5;
      if (n + length > payload.length) throw new Error('shared-object event past its message');
      this.onSharedObjectEvent(name, type, payload.subarray(n, n + length));
      n += length;
    }
  }

  onSharedObjectEvent(name, type, data) {
    if (type === SO.use) return this.join(name);
    const room = rooms.get(name);
    if (!room || !room.clients.has(this)) return undefined;
    if (type === SO.release) return leave(room, name, this);
    if (type === SO.requestChange) {
      const slotLength = data.readUInt16BE(0);
      const slot = data.toString('utf8', 2, 2 + slotLength);
      const entry = { owner: this };
      if (options.relayRaw) {
        entry.raw = Buffer.from(data.subarray(2 + slotLength));
        entry.encoding = this.encoding;
      } else {
        [, entry.value] = amf.readOne(data, 2 + slotLength);
      }
      room.version += 1;
      room.slots.set(slot, entry);
      this.sendSharedObject(room, name, [this.slotEvent(SO.success, slot)]);
      // Encoded once per encoding, however many clients the room holds.
      const events = new Map();
      for (const client of room.clients) {
        if (client === this) continue;
        if (!events.has(client.encoding)) events.set(client.encoding, client.changeEvent(slot, entry));
        client.sendSharedObject(room, name, [events.get(client.encoding)]);
      }
      return undefined;
    }
    if (type === SO.requestRemove) {
      const slot = data.toString('utf8', 2, 2 + data.readUInt16BE(0));
      if (!room.slots.delete(slot)) return undefined;
      room.version += 1;
      for (const client of room.clients) client.sendSharedObject(room, name, [client.slotEvent(SO.remove, slot)]);
      return undefined;
    }
    if (type === SO.sendMessage) {
      let decoded = null;
      const bodies = new Map(); // by encoding
      for (const client of room.clients) {
        if (!bodies.has(client.encoding)) {
          if (options.relayRaw && client.encoding === this.encoding) {
            bodies.set(client.encoding, data);
          } else {
            decoded = decoded || amf.readAll(data);
            const [handler, ...args] = decoded;
            bodies.set(client.encoding, Buffer.concat([amf.writeAll([handler]), amf.writeAll(args, client.encoding === 3)]));
          }
        }
        client.sendSharedObject(room, name, [[SO.sendMessage, bodies.get(client.encoding)]]);
      }
    }
    return undefined;
  }

  join(name) {
    let room = rooms.get(name);
    if (!room) { room = { version: 0, slots: new Map(), clients: new Set() }; rooms.set(name, room); }
    room.clients.add(this);
    this.rooms.add(name);
    const events = [[SO.useSuccess, Buffer.alloc(0)]];
    for (const [slot, entry] of room.slots) events.push(this.changeEvent(slot, entry));
    this.sendSharedObject(room, name, events);
  }
}

// A client that leaves takes its slots along, so the others see it go.
function leave(room, name, session) {
  room.clients.delete(session);
  session.rooms.delete(name);
  for (const [slot, entry] of room.slots) {
    if (entry.owner !== session) continue;
    room.slots.delete(slot);
    room.version += 1;
    for (const client of room.clients) client.sendSharedObject(room, name, [client.slotEvent(SO.remove, slot)]);
  }
  if (room.clients.size === 0) rooms.delete(name);
}

const server = net.createServer((socket) => {
  socket.setNoDelay(true);
  const session = new Session(socket);
  sessions.add(session);
  armIdle();
  socket.on('data', (data) => session.onData(data));
  socket.on('error', () => {});
  socket.on('close', () => {
    sessions.delete(session);
    for (const name of [...session.rooms]) {
      const room = rooms.get(name);
      if (room) leave(room, name, session);
    }
    armIdle();
  });
});

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
  armIdle();
});
process.stdin.on('end', () => process.exit(0));
process.stdin.on('close', () => process.exit(0));
process.stdin.resume();
