'use strict';
// AMF0 and AMF3 through the npm libraries. amf0-ts leaves out two AMF0 markers that this
// protocol uses: the strict array (0x0A), which is how clients send lists, and the switch to
// AMF3 (0x11). They are added here around the library's own reader and writer.
const { AMF0 } = require('amf0-ts');
const { Deserializer } = require('amf0-ts/dist/core/deserializer');
const { Serializer } = require('amf0-ts/dist/core/serializer');
const { Stream } = require('amf0-ts/dist/core/stream');
const { AMF3 } = require('amf3-ts');

const STRICT_ARRAY = 0x0a;
const AMF3_SWITCH = 0x11;

const libraryDeserialize = Deserializer.prototype.deserialize;
Deserializer.prototype.deserialize = function deserialize() {
  const stream = this.stream;
  const marker = stream.bytesAvailable > 0 ? stream.data[stream.position] : -1;
  if (marker === STRICT_ARRAY) {
    stream.position += 1;
    const count = stream.readUnsignedInt();
    if (count > stream.bytesAvailable) throw new RangeError(`strict array of ${count} in ${stream.bytesAvailable} bytes`);
    const array = [];
    this.reference.add(array);
    for (let i = 0; i < count; i += 1) array.push(this.deserialize());
    return array;
  }
  if (marker === AMF3_SWITCH) {
    stream.position += 1;
    const [used, value] = AMF3.parse(Uint8Array.from(stream.data.slice(stream.position)));
    stream.position += used;
    return value;
  }
  return libraryDeserialize.call(this);
};

// Plain lists go out as strict arrays, as the clients' own writer sends them.
Serializer.prototype.serializeECMAArray = function serializeStrictArray(array) {
  const index = this.reference.check(array);
  if (index !== false) return this.serializeReference(index);
  this.stream.writeUnsignedByte(STRICT_ARRAY);
  this.stream.writeUnsignedInt(array.length);
  for (const element of array) this.serialize(element);
  return undefined;
};

// Every AMF0 value of `bytes`, sharing one reference table as a command does.
function readAll(bytes) {
  const stream = new Stream(Array.from(bytes));
  const reader = new Deserializer({ stream, mapping: AMF0.mapping });
  const values = [];
  while (stream.bytesAvailable > 0) values.push(reader.deserialize());
  return values;
}

// One AMF0 value from `bytes` at `offset`; returns [bytes used, value].
function readOne(bytes, offset) {
  const stream = new Stream(Array.from(bytes.subarray(offset)));
  const reader = new Deserializer({ stream, mapping: AMF0.mapping });
  const value = reader.deserialize();
  return [stream.position, value];
}

// AMF0 values one after another; with `amf3` each goes behind the AMF3 switch.
function writeAll(values, amf3 = false) {
  const stream = new Stream();
  const writer = new Serializer({ stream, mapping: AMF0.mapping });
  for (const value of values) {
    if (amf3) {
      stream.writeUnsignedByte(AMF3_SWITCH);
      for (const byte of AMF3.stringify(value)) stream.writeUnsignedByte(byte);
    } else {
      writer.serialize(value);
    }
  }
  return Buffer.from(stream.data);
}

module.exports = { readAll, readOne, writeAll };
