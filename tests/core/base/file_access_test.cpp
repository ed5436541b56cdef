// What a colleague's save plans for its new file, as any user can check it:
// the list it gets, and who would gain or lose where no list could help or
// the file system takes none. What the kernel makes of these lists is tested
// with real users beside the atomic file.

#include <gtest/gtest.h>

#include <vector>

#include "core/base/file_access.h"

namespace {

constexpr uid_t kAlice = 2001, kBob = 2002, kCarol = 2003, kDave = 2004;
constexpr gid_t kTeachers = 3001;

TAcl Entries(std::initializer_list<TAclEntry> entries) {
  TAcl acl(entries);
  return acl;
}

TAcl Parsed(const QByteArray& value) {
  TAcl acl;
  if (!value.isEmpty()) {
    EXPECT_TRUE(ParseAcl(value, &acl));
  }
  return acl;
}

}  // namespace

TEST(FileAccess, AColleaguesSavePlansEveryRightAndNamesWhoWouldGainOrLose) {
  const TAcl passedAround = Entries({{kAclUserObj, 6, kAclNoId},
                                     {kAclUser, 6, kAlice},
                                     {kAclUser, 6, kCarol},
                                     {kAclGroupObj, 0, kAclNoId},
                                     {kAclGroup, 6, kTeachers},
                                     {kAclMask, 6, kAclNoId},
                                     {kAclOther, 0, kAclNoId}});
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    TAcl acl;  // empty: none
    uid_t writer;
    gid_t newGroup;
    std::vector<gid_t> writerGroups;
    mode_t wantMode;
    TAcl wantAcl;  // empty: none
    TAccessChange change, changeWithoutAcl;
  } cases[] = {
      {"a plain file of the group saved by a member: the owner keeps his rights by name",
       kAlice, kTeachers, 0660, {}, kBob, kTeachers, {kBob, kTeachers},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclGroupObj, 6, kAclNoId},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice)}}},
      {"a file open to all stays plain",
       kAlice, kTeachers, 0666, {}, kDave, kDave, {kDave},
       0666, {}, {}, {}},
      // Teachers may do nothing, everybody else read and write: a teacher of
      // dave's group would gain, and without a list every teacher; alice, who
      // keeps read and write, is not named.
      {"the others may do more than the owning group",
       kAlice, kTeachers, 0606, {}, kDave, kDave, {kDave},
       0666,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclGroupObj, 6, kAclNoId},
                {kAclGroup, 0, kTeachers}, {kAclMask, 6, kAclNoId}, {kAclOther, 6, kAclNoId}}),
       {{GroupsLabel(kDave, kTeachers)}, {}},
       {{GroupLabel(kTeachers)}, {}}},
      // The writer's entry would count for nothing beside the owner's, and
      // the old owning group's, which gives what the others have, for
      // nothing at all: both go, however often colleagues save in turn.
      {"entries that change nobody's rights go",
       kBob, kBob, 0660, passedAround, kCarol, kCarol, {kCarol},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclUser, 6, kBob},
                {kAclGroupObj, 0, kAclNoId}, {kAclGroup, 6, kTeachers}, {kAclMask, 6, kAclNoId},
                {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice), UserLabel(kBob), GroupLabel(kTeachers)}}},
      {"the owner's own save keeps his list as it is",
       kBob, kBob, 0660, passedAround, kBob, kBob, {kBob},
       0660, passedAround, {},
       {{}, {UserLabel(kAlice), UserLabel(kCarol), GroupLabel(kTeachers)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TAccessPlan plan;
    ASSERT_TRUE(PlanAccess(c.owner, c.group, c.mode, c.acl.empty() ? QByteArray() : EncodeAcl(c.acl), c.writer,
                           c.newGroup, c.writerGroups, &plan));
    EXPECT_EQ(plan.mode, c.wantMode) << std::oct << plan.mode;
    EXPECT_EQ(Parsed(plan.acl), Parsed(c.wantAcl.empty() ? QByteArray() : EncodeAcl(c.wantAcl)));
    EXPECT_EQ(plan.change.gain, c.change.gain);
    EXPECT_EQ(plan.change.lose, c.change.lose);
    EXPECT_EQ(plan.changeWithoutAcl.gain, c.changeWithoutAcl.gain);
    EXPECT_EQ(plan.changeWithoutAcl.lose, c.changeWithoutAcl.lose);
  }
}

// A value that is not an access list of the known format is no plan.
TEST(FileAccess, AnUnknownListIsNoPlan) {
  TAccessPlan plan;
  EXPECT_FALSE(PlanAccess(kAlice, kTeachers, 0660, QByteArray("\x03\0\0\0", 4), kBob, kTeachers, {kTeachers}, &plan));
  EXPECT_FALSE(PlanAccess(kAlice, kTeachers, 0660, QByteArray("\x02\0\0\0\x01\0", 6), kBob, kTeachers, {kTeachers},
                          &plan));
}
