// Stores that hold their value in memory hand out copies: reading twice
// gives the same value, and the store still holds it afterwards.

#include "core/token_store.h"
#include "tv/profile_secrets.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace ombla {
namespace {

TEST(HeldValues, ReadingDoesNotEmptyTheStore)
{
    MemoryTokenStore tokens(QStringLiteral("tok-olive"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QCoro::waitFor(tokens.read()), std::optional<QString>(QStringLiteral("tok-olive")))
            << "read " << i;
    EXPECT_EQ(tokens.token(), std::optional<QString>(QStringLiteral("tok-olive")));

    MemoryProfileSecrets secrets;
    QCoro::waitFor(secrets.write(QStringLiteral("ada"), QStringLiteral("tok-ada")));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QCoro::waitFor(secrets.read(QStringLiteral("ada"))),
                  std::optional<QString>(QStringLiteral("tok-ada")))
            << "read " << i;
}

} // namespace
} // namespace ombla
