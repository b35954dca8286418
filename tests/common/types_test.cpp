/*
 * Checks that WideChar takes two bytes, like char16_t and unlike wchar_t on many platforms.
 */
#include <gtest/gtest.h>
#include "common/types.h"

TEST(Types, WideCharIs16Bit) { EXPECT_EQ(sizeof(common::WideChar), 2u); }
