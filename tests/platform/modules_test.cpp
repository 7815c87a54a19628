// SPDX-License-Identifier: MIT
#include "platform/modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../scoped_env.h"
#include "temptree.h"

namespace fs = std::filesystem;

namespace {

const std::string kLibDir = FIXTURE_LIB_DIR;

// The fixture libraries copied into a directory of the test's own.
class ModuleDir {
  public:
    // The tests delete and add libraries, so they work on copies. copy_file throws when it fails,
    // which ends the test before it can run on an incomplete directory.
    ModuleDir() {
        for (const char* f :
             {"libsysfixture_mod.so", "libsysfixture_gone.so", "libsysfixture_needs.so"})
            fs::copy_file(kLibDir + "/" + f, dir_.Root() + "/" + f);
    }
    std::string Path(const std::string& f) const { return dir_.Root() + "/" + f; }
    const TempTree& dir() const { return dir_; }

  private:
    TempTree dir_;
};

} // namespace

TEST(Modules, LoadFindEntryPointsAndFree) {
    ModuleDir d;
    // The buffer starts non-empty so that the empty string after a successful load is known to
    // come from the call.
    char fail[80] = "x";
    HMODULE h = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, d.Path("libsysfixture_mod.so"), &h), NO_ERROR);
    EXPECT_STREQ(fail, "");
    void* p = nullptr;
    ASSERT_EQ(DosQueryProcAddr(h, 0, "korvane_fixture_answer", &p), NO_ERROR);
    EXPECT_EQ(reinterpret_cast<int (*)()>(p)(), 42);
    ASSERT_EQ(DosQueryProcAddr(h, 0, "korvane_fixture_twice", &p), NO_ERROR);
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(p)(21), 42);

    // p still holds the address of korvane_fixture_twice here, so the null below shows that a
    // failed lookup clears the result.
    EXPECT_EQ(DosQueryProcAddr(h, 0, "korvane_fixture_absent", &p), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
    // With an empty name the lookup goes by ordinal, and 3 is refused with an error of its own.
    EXPECT_EQ(DosQueryProcAddr(h, 3, "", &p), ERROR_INVALID_ORDINAL);
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
    // A freed handle is dead for a second free as well as for lookups.
    EXPECT_EQ(DosFreeModule(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryProcAddr(h, 0, "korvane_fixture_answer", &p), ERROR_INVALID_HANDLE);
}

TEST(Modules, BareNamesThroughTheLibraryPath) {
    ModuleDir d;
    // The first entry of the path does not exist; the search has to go on to the second.
    ScopedEnv env("KORVANE_LIBPATH", ("/nonexistent:" + d.dir().Root()).c_str());
    // lib<name>.so, with the name as given or lower-cased.
    EXPECT_EQ(FindModuleFile("SysFixture_Mod"), fs::canonical(d.Path("libsysfixture_mod.so")));
    HMODULE h = 0;
    // A caller that does not want the failing name may pass a null buffer of size 0.
    ASSERT_EQ(DosLoadModule(nullptr, 0, "sysfixture_mod", &h), NO_ERROR);
    DosFreeModule(h);
}

TEST(Modules, TheseusFromItsOwnVariable) {
    ModuleDir d;
    fs::copy_file(d.Path("libsysfixture_mod.so"), d.Path("libtheseus0.so"));
    // The variable may name either the directory that holds the library or the library file
    // itself; both must lead to the same file.
    const std::string targets[] = {d.dir().Root(), d.Path("libtheseus0.so")};
    for (const std::string& t : targets) {
        ScopedEnv env("KORVANE_THESEUS", t.c_str());
        EXPECT_EQ(FindModuleFile("Theseus0"), fs::canonical(d.Path("libtheseus0.so"))) << t;
        HMODULE h = 0;
        ASSERT_EQ(DosLoadModule(nullptr, 0, "Theseus0", &h), NO_ERROR);
        DosFreeModule(h);
    }
}

TEST(Modules, FailuresNameTheModuleThatFailed) {
    ModuleDir d;
    d.dir().File("libbroken.so", "not a library at all");
    // Works while its library is there ...
    HMODULE h = 0;
    // This load shows that the failure expected below comes from the missing dependency alone. The
    // module is freed before the dependency is deleted, since a library still in memory can be
    // opened again without being loaded afresh.
    ASSERT_EQ(DosLoadModule(nullptr, 0, d.Path("libsysfixture_needs.so"), &h), NO_ERROR);
    DosFreeModule(h);
    fs::remove(d.Path("libsysfixture_gone.so"));

    // The third column is the name reported to the caller. For libsysfixture_needs.so, whose own
    // file is present, it is the dependency that could not be found, without a directory.
    const struct {
        std::string name;
        APIRET rc;
        std::string fail;
    } cases[] = {
        {"KorvaneNoSuchModule", ERROR_MOD_NOT_FOUND, "KorvaneNoSuchModule"},
        {d.Path("libabsent.so"), ERROR_MOD_NOT_FOUND, d.Path("libabsent.so")},
        {d.Path("libsysfixture_needs.so"), ERROR_MOD_NOT_FOUND, "libsysfixture_gone.so"},
        {d.Path("libbroken.so"), ERROR_BAD_EXE_FORMAT, d.Path("libbroken.so")},
        {"", ERROR_MOD_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        // The callers' 80-byte buffer, and a short one that must be cut, not overrun.
        char fail[80];
        // A value other than 0 shows that a failed load clears the handle.
        h = 99;
        EXPECT_EQ(DosLoadModule(fail, sizeof fail, c.name, &h), c.rc) << c.name;
        EXPECT_EQ(h, 0u);
        // 80 bytes hold 79 characters and the null; longer paths are compared up to that point.
        EXPECT_EQ(std::string(fail), c.fail.substr(0, 79));
        // Five bytes leave room for four characters, so "KorvaneNoSuchModule" arrives as "Korv".
        // The dots show that the empty name is written as well.
        char shortBuf[5] = "....";
        DosLoadModule(shortBuf, sizeof shortBuf, c.name, &h);
        EXPECT_EQ(std::string(shortBuf), c.fail.substr(0, 4));
    }
}
