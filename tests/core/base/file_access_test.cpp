// What a colleague's save plans for its new file, as any user can check it:
// the list it gets, and who would gain or lose where no list could help or
// the file system takes none. What the kernel makes of these lists is tested
// with real users beside the atomic file.

#include <gtest/gtest.h>

#include <pwd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/base/file_access.h"

namespace {

constexpr uid_t kAlice = 2001, kBob = 2002, kCarol = 2003, kDave = 2004, kHank = 2006, kMona = 2010;
// Every user has a group of his own with his number.
constexpr gid_t kTeachers = 3001, kStudents = 3002, kUsers = 3003;

// The groups the system gives each user here; a user not listed has no
// entry, and neither has anybody in `unknown`.
TUserGroups Database(std::vector<uid_t> unknown = {}) {
  return [unknown](uid_t uid) -> std::optional<std::vector<gid_t>> {
    if (std::find(unknown.begin(), unknown.end(), uid) != unknown.end()) return std::nullopt;
    switch (uid) {
      case kAlice: return std::vector<gid_t>{kAlice, kTeachers};
      case kBob: return std::vector<gid_t>{kBob, kTeachers};
      case kCarol: return std::vector<gid_t>{kCarol};
      case kDave: return std::vector<gid_t>{kDave};
      case kHank: return std::vector<gid_t>{kHank, kTeachers, kStudents};
      case kMona: return std::vector<gid_t>{kUsers, kTeachers};
      default: return std::nullopt;
    }
  };
}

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
    std::vector<uid_t> unknown = {};  // users the system has no entry for
  } cases[] = {
      // Alice is one of the group: it gives her what her own entry did.
      {"a plain file of the group saved by a member stays plain",
       kAlice, kTeachers, 0660, {}, kBob, kTeachers, {kBob, kTeachers},
       0660, {}, {}, {}},
      {"a plain file the others may read, saved by a member, stays plain",
       kAlice, kTeachers, 0664, {}, kHank, kTeachers, {kHank, kTeachers, kStudents},
       0664, {}, {}, {}},
      // Nobody knows which groups she is in: only her own entry keeps hers.
      {"an owner the system has no entry for keeps her rights by name",
       kAlice, kTeachers, 0660, {}, kBob, kTeachers, {kBob, kTeachers},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclGroupObj, 6, kAclNoId},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice)}}, {kAlice}},
      {"a colleague outside the group named: he keeps his entry, and loses without a list",
       kAlice, kTeachers, 0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kCarol}, {kAclGroupObj, 6, kAclNoId},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       kBob, kTeachers, {kBob, kTeachers},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kCarol}, {kAclGroupObj, 6, kAclNoId},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kCarol)}}},
      {"a file of a group its owner is not in, saved by a member",
       kAlice, kStudents, 0660, {}, kHank, kStudents, {kHank, kTeachers, kStudents},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclGroupObj, 6, kAclNoId},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice)}}},
      // The group may do more than its owner, who is one of it: her own
      // entry holds her to reading, and the mask must not hold the group so.
      {"the owner may do less than her group",
       kAlice, kTeachers, 0460, {}, kBob, kTeachers, {kBob, kTeachers},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 4, kAlice}, {kAclGroupObj, 6, kAclNoId},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{UserLabel(kAlice)}, {}}},
      // Dave's group had an entry of its own: as the new owning group it
      // keeps that, not what the others had; alice is one of the teachers,
      // whom their entry now names.
      {"the writer's group, named, becomes the owning group",
       kAlice, kTeachers, 0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclGroupObj, 6, kAclNoId}, {kAclGroup, 6, kDave},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       kDave, kDave, {kDave},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclGroupObj, 6, kAclNoId}, {kAclGroup, 6, kTeachers},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice), GroupLabel(kTeachers)}}},
      {"a file open to all stays plain",
       kAlice, kTeachers, 0666, {}, kDave, kDave, {kDave},
       0666, {}, {}, {}},
      // Teachers may do nothing, everybody else read and write: a teacher of
      // dave's group would gain, and without a list every teacher; alice,
      // who keeps read and write by her entry, is not named.
      {"the others may do more than the owning group",
       kAlice, kTeachers, 0606, {}, kDave, kDave, {kDave},
       0666,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclGroupObj, 6, kAclNoId},
                {kAclGroup, 0, kTeachers}, {kAclMask, 6, kAclNoId}, {kAclOther, 6, kAclNoId}}),
       {{GroupsLabel(kDave, kTeachers)}, {}},
       {{GroupLabel(kTeachers)}, {}}},
      // The writer's entry would count for nothing beside the owner's, the
      // old owning group's, which gives what the others have, for nothing at
      // all, and alice's and bob's for nothing beside the teachers' entry:
      // all go, however often colleagues save in turn.
      {"entries that change nobody's rights go",
       kBob, kBob, 0660, passedAround, kCarol, kCarol, {kCarol},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclGroupObj, 0, kAclNoId}, {kAclGroup, 6, kTeachers},
                {kAclMask, 6, kAclNoId}, {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice), UserLabel(kBob), GroupLabel(kTeachers)}}},
      {"the same where the system knows none of them",
       kBob, kBob, 0660, passedAround, kCarol, kCarol, {kCarol},
       0660,
       Entries({{kAclUserObj, 6, kAclNoId}, {kAclUser, 6, kAlice}, {kAclUser, 6, kBob},
                {kAclGroupObj, 0, kAclNoId}, {kAclGroup, 6, kTeachers}, {kAclMask, 6, kAclNoId},
                {kAclOther, 0, kAclNoId}}),
       {}, {{}, {UserLabel(kAlice), UserLabel(kBob), GroupLabel(kTeachers)}}, {kAlice, kBob, kCarol}},
      {"the owner's own save keeps his list as it is",
       kBob, kBob, 0660, passedAround, kBob, kBob, {kBob},
       0660, passedAround, {},
       {{}, {UserLabel(kAlice), UserLabel(kCarol), GroupLabel(kTeachers)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TAccessPlan plan;
    ASSERT_TRUE(PlanAccess(c.owner, c.group, c.mode, c.acl.empty() ? QByteArray() : EncodeAcl(c.acl), c.writer,
                           c.newGroup, c.writerGroups, Database(c.unknown), &plan));
    EXPECT_EQ(plan.mode, c.wantMode) << std::oct << plan.mode;
    EXPECT_EQ(Parsed(plan.acl), Parsed(c.wantAcl.empty() ? QByteArray() : EncodeAcl(c.wantAcl)));
    EXPECT_EQ(plan.change.gain, c.change.gain);
    EXPECT_EQ(plan.change.lose, c.change.lose);
    EXPECT_EQ(plan.changeWithoutAcl.gain, c.changeWithoutAcl.gain);
    EXPECT_EQ(plan.changeWithoutAcl.lose, c.changeWithoutAcl.lose);
  }
}

// Members of the group save its plain file in turn, each as the system knows
// him: the file stays plain, with and without access lists, and each owner
// before is left to the group.
TEST(FileAccess, MembersSavingAGroupFileInTurnLeaveItPlain) {
  struct TMember {
    uid_t uid;
    std::vector<gid_t> groups;  // his process's
  };
  const TMember chain[] = {{kBob, {kBob, kTeachers}},
                           {kHank, {kHank, kTeachers, kStudents}},
                           {kMona, {kUsers, kTeachers}},
                           {kAlice, {kAlice, kTeachers}},
                           {kBob, {kBob, kTeachers}}};
  for (const mode_t mode : {mode_t(0660), mode_t(0664)}) {
    uid_t owner = kAlice;
    for (const TMember& m : chain) {
      SCOPED_TRACE(std::to_string(mode) + ": saved by " + std::to_string(m.uid) + " after " + std::to_string(owner));
      TAccessPlan plan;
      ASSERT_TRUE(PlanAccess(owner, kTeachers, mode, {}, m.uid, kTeachers, m.groups, Database(), &plan));
      EXPECT_EQ(plan.mode, mode) << std::oct << plan.mode;
      EXPECT_TRUE(plan.acl.isEmpty());
      EXPECT_TRUE(plan.change.None());
      EXPECT_TRUE(plan.changeWithoutAcl.None());
      EXPECT_EQ(plan.modeWithoutAcl, mode) << std::oct << plan.modeWithoutAcl;
      owner = m.uid;
    }
  }
}

// The system's own database: root is in his group, and a number nobody has
// is in none that anybody could know.
TEST(FileAccess, TheSystemGivesAUserHisPrimaryAndSupplementaryGroups) {
  const auto root = SystemUserGroups(0);
  ASSERT_TRUE(root.has_value());
  EXPECT_NE(std::find(root->begin(), root->end(), gid_t(0)), root->end());
  uid_t nobodyHas = 4000000000u;
  while (::getpwuid(nobodyHas) != nullptr) ++nobodyHas;
  EXPECT_FALSE(SystemUserGroups(nobodyHas).has_value());
  // His groups as `id` tells them for the user this test runs as.
  if (const passwd* me = ::getpwuid(::getuid())) {
    const auto mine = SystemUserGroups(::getuid());
    ASSERT_TRUE(mine.has_value());
    EXPECT_NE(std::find(mine->begin(), mine->end(), me->pw_gid), mine->end());
  }
}

// A value that is not an access list of the known format is no plan.
TEST(FileAccess, AnUnknownListIsNoPlan) {
  TAccessPlan plan;
  EXPECT_FALSE(PlanAccess(kAlice, kTeachers, 0660, QByteArray("\x03\0\0\0", 4), kBob, kTeachers, {kTeachers},
                          Database(), &plan));
  EXPECT_FALSE(PlanAccess(kAlice, kTeachers, 0660, QByteArray("\x02\0\0\0\x01\0", 6), kBob, kTeachers, {kTeachers},
                          Database(), &plan));
}
