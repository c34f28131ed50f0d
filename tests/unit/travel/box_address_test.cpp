// What a person types as a box address, in the one form the link keeps.

#include "travel/box_address.h"

#include <gtest/gtest.h>

namespace {

// Runs typed addresses through normalizeBoxAddress and compares each with its single https form,
// or with empty text where no usable host is found.
TEST(BoxAddress, NormalisesTypedAddresses)
{
    // Ports 80 and 443 become 8443 just like a missing port, while 8080 and 9000 stay. User, path,
    // query and fragment are dropped.
    const std::pair<const char*, const char*> rows[] = {
        {"  192.168.8.20:8443  ", "https://192.168.8.20:8443"},
        {"box.local", "https://box.local:8443"},
        {"http://192.168.8.20:8080", "https://192.168.8.20:8080"},
        {"https://box.local:443", "https://box.local:8443"},
        {"http://box.local:80", "https://box.local:8443"},
        {"http://box.local", "https://box.local:8443"},
        {"https://user:pw@Box.Local:9000/path?q=1#frag", "https://box.local:9000"},
        {"[fe80::1]:8443", "https://[fe80::1]:8443"},
        {"://", ""},
        {"", ""},
        {"   ", ""},
        {"https://", ""},
        {"https://box local", ""},
    };
    for (const auto& [typed, expected] : rows) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(ombla::normalizeBoxAddress(QString::fromUtf8(typed)).toStdString(), expected);
    }
}

} // namespace
