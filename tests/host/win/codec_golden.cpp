// The codec's golden vectors, checked by the mingw build under wine; the
// Linux build checks the same table in tests/unit/host/method_codec_test.cpp.
// Prints one line per case and exits 1 on any difference.
#include "codec_golden_cases.h"

#include <cstdio>

using namespace ombla::host;

// Runs three tables through the codec: full encodings in both directions, size headers for byte
// strings of given lengths, and inputs that decoding must refuse. Each case ends in one call to
// report, which keeps the counts behind the summary line and the exit code, so a failure doesn't
// stop later cases.
int main()
{
    int failures = 0, checked = 0;
    auto report = [&](const std::string& name, bool ok, const std::string& got) {
        ++checked;
        if (!ok)
            ++failures;
        std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name.c_str(), ok ? "" : " got ",
                    ok ? "" : got.c_str());
    };

    for (const golden::Case& c : golden::cases()) {
        const Bytes expected = fromHex(c.hex).value_or(Bytes{});
        switch (c.kind) {
        case golden::Case::Kind::Value: {
            const std::string got = toHex(encodeValue(c.value));
            std::optional<Value> back = decodeValue(expected);
            // Decoding starts from the table's bytes, not from the fresh encoding, so matching
            // mistakes in encoder and decoder can't cancel out.
            report(c.name, got == c.hex && back && *back == c.value, got);
            break;
        }
        case golden::Case::Kind::Call: {
            const std::string got = toHex(encodeMethodCall(c.method, c.value));
            std::optional<MethodCall> back = decodeMethodCall(expected);
            report(c.name,
                   got == c.hex && back && back->method == c.method && back->arguments == c.value,
                   got);
            break;
        }
        case golden::Case::Kind::Envelope: {
            const std::string got = toHex(encodeEnvelope(c.result));
            std::optional<MethodResult> back = decodeEnvelope(expected);
            report(c.name, got == c.hex && back && *back == c.result, got);
            break;
        }
        }
    }
    for (const golden::SizeCase& c : golden::sizeCases()) {
        const Bytes encoded = encodeValue(Value(Bytes(c.length, 0xab)));
        const std::size_t header = c.headerHex.size() / 2;
        // Two hex digits make one byte, so a six-digit header covers three bytes. The min keeps
        // first() within the buffer when the encoding comes out shorter than its header.
        const std::string got = toHex(ByteView(encoded).first(std::min(header, encoded.size())));
        std::optional<Value> back = decodeValue(encoded);
        report("size " + std::to_string(c.length),
               encoded.size() == header + c.length && got == c.headerHex && back &&
                   back->get<Bytes>() && back->get<Bytes>()->size() == c.length,
               got);
    }
    // Success is an empty optional here; a decoded value fails the case and prints as the fixed
    // text.
    for (const auto& [name, hex] : golden::badValues())
        report("refuses " + name, !decodeValue(fromHex(hex).value_or(Bytes{})).has_value(),
               "a value");

    std::printf("%d checked, %d failed\n", checked, failures);
    return failures == 0 ? 0 : 1;
}
