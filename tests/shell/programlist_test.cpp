// SPDX-License-Identifier: MIT
// The program list's operations.
#include <cstring>
#include <gtest/gtest.h>

#include "core/appstate.h"
#include "utility/programlist.h"

namespace {

// Exercises the linked program list held in AppState: insertion, removal, cutting of stored texts
// and the default entries. The list and its count are shared process-wide, so every test clears
// them at its start and again at its end. Named() builds the records, AddProgram() turns them into
// entries, and Titles() turns the list back into one string to compare.
ProgramRecord Named(const char* title) {
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, title);
    return r;
}

// Puts "!" after a title whose successor does not point back to it, so comparing with "a|b|c|"
// checks the Prev links as well as the order.
std::string Titles() {
    std::string t;
    for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next)
        t += std::string(e->Title) + (e->Next && e->Next->Prev != e ? "!" : "") + "|";
    return t;
}

TEST(ProgramList, NewEntriesGoToTheFrontAndRemovedOnesAreReused) {
    ClearPrograms();
    AddProgram(Named("c"));
    AddProgram(Named("b"));
    ProgramEntry* a = AddProgram(Named("a"));
    EXPECT_EQ(Titles(), "a|b|c|");
    EXPECT_EQ(AppState.ProgramCount, 3);
    EXPECT_EQ(ProgramAt(0), a);
    EXPECT_STREQ(ProgramAt(2)->Title, "c");
    EXPECT_EQ(ProgramAt(3), nullptr);
    ProgramEntry* b = ProgramAt(1);
    RemoveProgram(b);
    EXPECT_EQ(Titles(), "a|c|");
    EXPECT_EQ(AppState.ProgramCount, 2);
    RemoveProgram(b); // not in the list any more: nothing changes
    EXPECT_EQ(AppState.ProgramCount, 2);
    EXPECT_EQ(AddProgram(Named("d")), b); // the released entry serves again
    EXPECT_EQ(Titles(), "d|a|c|");
    // Takes the tail (c), then the head (d), then the sole entry left (a).
    RemoveProgram(ProgramAt(2));
    RemoveProgram(ProgramAt(0));
    RemoveProgram(ProgramAt(0));
    EXPECT_EQ(AppState.ProgramList, nullptr);
    EXPECT_EQ(AppState.ProgramCount, 0);
    ClearPrograms();
}

TEST(ProgramList, StoredTextsWithoutTerminatorsAreCut) {
    ClearPrograms();
    ProgramRecord r;
    // No byte is zero, so each text fills its array and must lose its last character to the
    // terminator.
    memset(&r, 'x', sizeof r);
    ProgramEntry* e = AddProgram(r);
    EXPECT_EQ(strlen(e->Title), 64u);
    EXPECT_EQ(strlen(e->ProgramPath), 180u);
    EXPECT_EQ(strlen(e->Parameters), 80u);
    EXPECT_EQ(strlen(e->WorkDir), 180u);
    EXPECT_EQ(e->SessionId, 0u);
    ClearPrograms();
}

TEST(ProgramList, DefaultsAreTenEntriesOsTwoCommandFirst) {
    ClearPrograms();
    LoadDefaultPrograms();
    ASSERT_EQ(AppState.ProgramCount, 10);
    ProgramEntry* first = ProgramAt(0);
    EXPECT_STREQ(first->Title, "OS/2 Command");
    EXPECT_STREQ(first->Parameters, "?/k ");
    EXPECT_STREQ(first->WorkDir, "C:\\");
    EXPECT_EQ(first->ShowExisting, 1);
    EXPECT_STREQ(ProgramAt(1)->Parameters, "CmdRef");
    EXPECT_STREQ(ProgramAt(9)->Title, "OS/2 Window");
    EXPECT_STREQ(ProgramAt(9)->Parameters, "/k ");
    ClearPrograms();
}

} // namespace
