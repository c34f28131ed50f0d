// The catalog's server tests act as Olive (user 1), whose token the test
// server knows; one controller for them all keeps the account in one place.

#pragma once

#include "account/auth_controller.h"

namespace ombla::test {

class OliveSignedIn : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        models::User u;
        u.id = 1;
        u.username = QStringLiteral("olive");
        s.user = u;
        return s;
    }
};

} // namespace ombla::test
