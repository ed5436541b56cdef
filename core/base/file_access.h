#pragma once
// Who may read and write a file: its owner, group and permission bits, and
// its POSIX access list as the system keeps it in the extended attribute
// "system.posix_acl_access".
//
// A save that cannot give its new file the old one's owner or group (a
// colleague saving another's project) plans here what the new file needs so
// that every person has exactly the rights they had, as the kernel decides
// them: the kernel grants a request by the owner's entry, else by the
// person's own named entry, else by any one entry of a group the person is
// in, else by the others' entry, each entry but the owner's and the others'
// held to the mask. The planner compares what the old and the new file grant
// every kind of person:
// - a user whom either file names (the old owner, the new one, a named
//   entry), with the groups the system gives him now: his primary group and
//   his supplementary ones. The writer counts with his own process's groups;
//   a user the system has no entry for, in whichever groups he may be in;
// - anybody else, whom no entry names, in none, one or two of the groups that
//   an entry names (two are enough: a person in more is granted what the
//   entries of some one of them grant).
// So a member's save of a group file needs no entry for the old owner who is
// in the group too, with or without access lists. Where no new file can give
// everybody what they had (the others allowed more than some group, and the
// new owning group had no entry: a member of both would gain), the plan says
// who would gain or lose, and the save is refused. Entries that change
// nobody's rights are left out, so a file whose access its mode can say is
// plain, and lists do not grow as colleagues save in turn.
//
// The access list is read and written in the kernel's own format (a version
// word, then tag, permissions and id per entry, little endian), the one the
// attribute has on every file system that keeps such lists; no library is
// needed for it.

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct TAclEntry {
  uint16_t tag;   // one of the kAcl tags below
  uint16_t perm;  // 4 read, 2 write, 1 execute
  uint32_t id;    // the user or group of a named entry; kAclNoId otherwise
  bool operator==(const TAclEntry&) const = default;
};
enum : uint16_t {
  kAclUserObj = 0x01,
  kAclUser = 0x02,
  kAclGroupObj = 0x04,
  kAclGroup = 0x08,
  kAclMask = 0x10,
  kAclOther = 0x20,
};
inline constexpr uint32_t kAclNoId = 0xffffffffu;
inline constexpr char kAccessAclName[] = "system.posix_acl_access";

using TAcl = std::vector<TAclEntry>;

// The entries of an attribute value, sorted; false for a value that is not
// an access list of the known format.
bool ParseAcl(const QByteArray& value, TAcl* acl);
// The attribute value of `acl` (sorted, one entry per user or group).
QByteArray EncodeAcl(TAcl acl);
// The three entries a plain permission mode stands for.
TAcl AclOfMode(mode_t mode);

// Who would have other rights to the new file than to the old one: users
// and groups as the system names them ("пользователь alice",
// "группа teachers", "состоящие в группах dave и teachers", "все прочие").
struct TAccessChange {
  QStringList gain, lose;
  bool None() const { return gain.isEmpty() && lose.isEmpty(); }
};

// The groups the system gives a user now: his primary group, then his
// supplementary groups, as `id USER` shows them. Nothing where the system has
// no entry for him or cannot be asked: he may then be in any group.
using TUserGroups = std::function<std::optional<std::vector<gid_t>>(uid_t uid)>;
std::optional<std::vector<gid_t>> SystemUserGroups(uid_t uid);
// The lookup a save plans with: SystemUserGroups, unless a test set another
// (null: the system's again).
TUserGroups UserGroupsLookup();
void SetUserGroupsLookup(TUserGroups lookup);

// What a new file owned by another user or group than the old one gets.
struct TAccessPlan {
  mode_t mode = 0;  // the whole mode, special bits included
  QByteArray acl;   // the access list to set; empty: none
  // Who would gain or lose all the same: not empty, the save must not go on.
  TAccessChange change;
  // Where the file system takes no access list: the mode to give instead,
  // and who would gain or lose with it.
  mode_t modeWithoutAcl = 0;
  TAccessChange changeWithoutAcl;
};

// The plan for a new file owned by `newOwner`:`newGroup` that replaces one
// owned by `oldOwner`:`oldGroup` with `oldMode` and the access list `oldAcl`
// (empty where it had none). The new owner is the writer, whose groups as
// the system takes them are `newOwnerGroups`: the owner's entry carries the
// rights the writer had. Every other user the files name is judged by the
// groups `userGroups` gives him, asked once for each. With the same owner
// and group, the old mode and list as they were. False for an access list of
// an unknown format.
bool PlanAccess(uid_t oldOwner, gid_t oldGroup, mode_t oldMode, const QByteArray& oldAcl, uid_t newOwner,
                gid_t newGroup, const std::vector<gid_t>& newOwnerGroups, const TUserGroups& userGroups,
                TAccessPlan* plan);

// "пользователь alice" / "группа teachers", or the number where the system
// has no name for it.
QString UserLabel(uid_t uid);
QString GroupLabel(gid_t gid);
// "состоящие в группах dave и teachers"
QString GroupsLabel(gid_t a, gid_t b);
// Everybody whom no entry names and who is in none of the groups named.
QString OthersLabel();
