// The test programs' share on top of the library headers.
#pragma once

#include <gtest/gtest.h>
