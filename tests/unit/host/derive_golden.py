#!/usr/bin/env python3
"""Derives the golden vectors of codec_golden_cases.h.

An encoder of the method codec's wire format written from the format's
description alone (it shares no code with src/host/common/method_codec.cpp).
Run it and compare its lines with the hex strings of the table.
"""
import struct
def size(n):
    if n < 254: return bytes([n])
    if n <= 0xffff: return b'\xfe' + struct.pack('<H', n)
    return b'\xff' + struct.pack('<I', n)
class I32(int): pass
class I64(int): pass
class F32L(list): pass
class I32L(list): pass
class I64L(list): pass
class F64L(list): pass
def enc(v, out):
    if v is None: out += b'\x00'
    elif v is True: out += b'\x01'
    elif v is False: out += b'\x02'
    elif isinstance(v, I64): out += b'\x04' + struct.pack('<q', v)
    elif isinstance(v, int): out += b'\x03' + struct.pack('<i', v)
    elif isinstance(v, float):
        out += b'\x06'; out += b'\0' * ((8 - len(out) % 8) % 8); out += struct.pack('<d', v)
    elif isinstance(v, str):
        b = v.encode(); out += b'\x07' + size(len(b)) + b
    elif isinstance(v, bytes): out += b'\x08' + size(len(v)) + v
    elif isinstance(v, (I32L, I64L, F64L, F32L)):
        tag, fmt, a = {I32L: (9, '<i', 4), I64L: (10, '<q', 8), F64L: (11, '<d', 8), F32L: (14, '<f', 4)}[type(v)]
        out += bytes([tag]) + size(len(v)); out += b'\0' * ((a - len(out) % a) % a)
        for x in v: out += struct.pack(fmt, x)
    elif isinstance(v, list):
        out += b'\x0c' + size(len(v))
        for x in v: enc(x, out)
    elif isinstance(v, dict):
        out += b'\x0d' + size(len(v))
        for k, x in v.items(): enc(k, out); enc(x, out)
def value(v):
    out = bytearray(); enc(v, out); return out.hex()
def call(m, a):
    out = bytearray(); enc(m, out); enc(a, out); return out.hex()
def ok(v):
    out = bytearray(b'\x00'); enc(v, out); return out.hex()
def err(c, m, d):
    out = bytearray(b'\x01'); enc(c, out); enc(m, out); enc(d, out); return out.hex()
cases = [
 ('null', value(None)), ('true', value(True)), ('false', value(False)),
 ('int32 1', value(1)), ('int32 -1', value(-1)), ('int32 min', value(-2**31)),
 ('int64 2^32', value(I64(2**32))), ('int64 -2', value(I64(-2))),
 ('float64 1.5', value(1.5)), ('empty string', value('')), ('link', value('ombla:join?code=ABC')),
 ('utf8', value('Zoë😀')), ('bytes', value(bytes([1,2,3]))),
 ('list', value([1, 'a', None])), ('map', value({'png': b'\x89\x50', 'dib': b''})),
 ('int32s', value(I32L([1,-1]))), ('float64s', value(F64L([0.5]))), ('float32s', value(F32L([1.0]))),
 ('int64s', value(I64L([3]))), ('list double', value([1.5])),
 ('call setActive', call('setActive', True)), ('call copyImage', call('copyImage', {'png': b'\x01', 'dib': b'\x02'})),
 ('call open', call('open', 'ombla:x')), ('call key', call('key', 'toggle')), ('call initialLinks', call('initialLinks', None)),
 ('call nowPlaying', call('nowPlaying', {'title': 'T', 'position_s': 2.0})),
 ('call setActive 1', call('setActive', 1)),
 ('ok true', ok(True)), ('ok null', ok(None)), ('ok []', ok([])), ('ok 1.5', ok(1.5)),
 ('err bad_link', err('bad_link', None, None)), ('err E', err('E', 'msg', 7)),
]
for n, h in cases: print(f'{n:20} {h}')
for n in (253, 254, 65535, 65536):
    print(n, value(bytes(n))[:12])
