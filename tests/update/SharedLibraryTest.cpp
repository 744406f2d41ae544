// Libraries opened while the program runs: what a missing library or
// function tells the user, and that a found function is the library's own.

#include "update/SharedLibrary.h"
#include "update/UpdateLibraries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Plinthos::SharedLibrary;

TEST(SharedLibrary, AFunctionOfAnOpenedLibraryIsItsOwn)
{
    SharedLibrary library("libc.so.6");
    ASSERT_TRUE(library.Opened()) << library.Error();
    using Length = std::size_t (*)(const char*);
    auto length = reinterpret_cast<Length>(library.Function("strlen"));
    ASSERT_NE(length, nullptr) << library.Error();
    EXPECT_EQ(length("twelve chars"), 12u);
}

TEST(SharedLibrary, WhatCannotBeHadIsNamed)
{
    SharedLibrary missing("libdovrakel-no-such-library.so.1");
    EXPECT_FALSE(missing.Opened());
    EXPECT_NE(missing.Error().find("libdovrakel-no-such-library.so.1"), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.Function("strlen"), nullptr);

    SharedLibrary library("libc.so.6");
    ASSERT_TRUE(library.Opened());
    EXPECT_EQ(library.Function("dovrakel_no_such_function"), nullptr);
    EXPECT_NE(library.Error().find("dovrakel_no_such_function"), std::string::npos) << library.Error();
}

// The update's libraries, as the build names them, open with every function
// the update calls.
TEST(UpdateLibraries, OpenWithEveryFunction)
{
    std::string error;
    const Plinthos::CurlFunctions* curl = Plinthos::LoadCurl(error);
    ASSERT_NE(curl, nullptr) << error;
    EXPECT_NE(curl->easy_strerror(CURLE_OK), nullptr);
    const Plinthos::ArchiveFunctions* archive = Plinthos::LoadArchive(error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(&Plinthos::Archive(), archive);
    EXPECT_EQ(&Plinthos::Curl(), curl);
}

} // namespace
