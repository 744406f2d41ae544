/*
 * Checks the building of output paths from work folder, script name and suffix, and the splitting
 * of a path into extension, name and folder. Both tests walk a table and print the row's input
 * when a comparison fails.
 */
#include "shell/DovrakelExecutionContext.h"
#include "foundation/PathParts.h"

#include <gtest/gtest.h>

namespace {

using namespace Dovrakel::Execution;
using namespace Plinthos;

TEST(DovrakelExecutionContext, ResolveOutputPath)
{
    struct Case
    {
        std::string folder, name, suffix, path;
    };
    // A blank folder or name gives an empty path, and a folder that already ends in a slash gets
    // no second one.
    const Case cases[] = {
        {"/w", "x", " - Errors.txt", "/w/x - Errors.txt"},
        {"/w/", "x", ".bak", "/w/x.bak"},
        {"rel/dir", "my x", " - Result.txt", "rel/dir/my x - Result.txt"},
        {"", "x", ".bak", ""},
        {" \t", "x", ".bak", ""},
        {"/w", "", ".bak", ""},
        {"/w", "  ", ".bak", ""},
    };
    for (const Case& c : cases) {
        DovrakelExecutionContext context;
        context.WorkFolder = c.folder;
        context.FileName = c.name;
        EXPECT_EQ(context.ResolveOutputPath(c.suffix), c.path) << "'" << c.folder << "' '" << c.name << "'";
    }
}

TEST(PathParts, ExtensionNameAndFolder)
{
    struct Case
    {
        std::string path, extension, name, folder;
    };
    // Only a dot in the last component counts, and the last one wins: "x.tar.dvk" splits into
    // "x.tar" and ".dvk". A name such as ".dvk" is all extension, unlike in std::filesystem.
    const Case cases[] = {
        {"a/x.dvk", ".dvk", "x", "a"},
        {"/x.DvK", ".DvK", "x", "/"},
        {"x.dvk", ".dvk", "x", ""},
        {"a.b/x", "", "x", "a.b"},
        {"x.tar.dvk", ".dvk", "x.tar", ""},
        {"x.", "", "x", ""},
        {".dvk", ".dvk", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(FileNameWithoutExtension(c.path), c.name) << c.path;
        EXPECT_EQ(DirectoryPart(c.path), c.folder) << c.path;
    }
}

} // namespace
