// libFuzzer entry for the DNS codec: whatever a host on the network sends
// must decode or be refused, never read out of bounds or loop. A decoded
// name must also encode back within the same bounds.

#include "travel/dns_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto message =
        ombla::dns::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!message)
        return 0;
    for (const auto& record : message->records) {
        if (record.name.isEmpty())
            continue;
        // Names with dots inside labels re-split on encoding; only the
        // bounds matter here, and encodeName checks them itself.
        (void)ombla::dns::encodeName(record.name);
    }
    return 0;
}
