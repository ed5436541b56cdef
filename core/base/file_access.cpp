#include "core/base/file_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace {

constexpr uint32_t kAclVersion = 2;
constexpr int kHeaderBytes = 4;
constexpr int kEntryBytes = 8;

// The order the system keeps entries in: by tag, then by the id they name.
bool ByTagAndId(const TAclEntry& a, const TAclEntry& b) { return std::tie(a.tag, a.id) < std::tie(b.tag, b.id); }

uint32_t Le(const QByteArray& bytes, qsizetype at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + i]);
  return v;
}

void PutLe(QByteArray* bytes, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) bytes->append(char((v >> (8 * i)) & 0xff));
}

// The rights an access list gives, with the mask applied: what each entry
// really grants. The owning group and the named entries, which the mask
// limits, hold their effective rights, so a list made from them gives nobody
// more whatever its mask.
struct TRights {
  uid_t owner = 0;
  gid_t group = 0;
  uint16_t ownerPerm = 0, groupPerm = 0, other = 0;
  std::map<uint32_t, uint16_t> users, groups;

  bool Named() const { return !users.empty() || !groups.empty(); }
  uint16_t Mask() const {
    uint16_t mask = groupPerm;
    for (const auto& [id, perm] : users) mask |= perm;
    for (const auto& [id, perm] : groups) mask |= perm;
    return mask;
  }
  mode_t PermBits() const {
    return mode_t(ownerPerm) << 6 | mode_t(Named() ? Mask() : groupPerm) << 3 | other;
  }
  TAcl Acl() const {
    TAcl acl{{kAclUserObj, ownerPerm, kAclNoId}};
    for (const auto& [id, perm] : users) acl.push_back({kAclUser, perm, id});
    acl.push_back({kAclGroupObj, groupPerm, kAclNoId});
    for (const auto& [id, perm] : groups) acl.push_back({kAclGroup, perm, id});
    if (Named()) acl.push_back({kAclMask, Mask(), kAclNoId});
    acl.push_back({kAclOther, other, kAclNoId});
    return acl;
  }
};

TRights Effective(const TAcl& acl, uid_t owner, gid_t group) {
  uint16_t mask = 7;
  for (const TAclEntry& e : acl)
    if (e.tag == kAclMask) mask = e.perm;
  TRights r;
  r.owner = owner;
  r.group = group;
  for (const TAclEntry& e : acl) {
    switch (e.tag) {
      case kAclUserObj:
        r.ownerPerm = e.perm;
        break;
      case kAclUser:
        r.users[e.id] = e.perm & mask;
        break;
      case kAclGroupObj:
        r.groupPerm = e.perm & mask;
        break;
      case kAclGroup:
        r.groups[e.id] = e.perm & mask;
        break;
      case kAclOther:
        r.other = e.perm;
        break;
      default:
        break;
    }
  }
  return r;
}

// What the kernel grants is asked request by request: read, write, execute
// or any two or three of them at once, each granted only where one entry
// holds all it asks. A person's access is the set of requests granted, one
// bit for each request 1 to 7.
using TGranted = uint8_t;

TGranted Grants(uint16_t perm) {
  TGranted granted = 0;
  for (uint16_t want = 1; want <= 7; ++want)
    if ((want & ~perm) == 0) granted |= TGranted(1u << want);
  return granted;
}

// The one permission that grants everything in `granted` (and more, where
// `granted` came from several entries that each grant only a part).
uint16_t Perm(TGranted granted) {
  uint16_t perm = 0;
  for (uint16_t want = 1; want <= 7; ++want)
    if (granted & (1u << want)) perm |= want;
  return perm;
}

// No user has this number, so it stands for anybody no entry names.
constexpr uid_t kAnybody = uid_t(-1);

TGranted Allowed(const TRights& r, uid_t uid, const std::vector<gid_t>& groups) {
  if (uid == r.owner) return Grants(r.ownerPerm);
  if (const auto it = r.users.find(uid); it != r.users.end()) return Grants(it->second);
  TGranted granted = 0;
  bool matched = false;
  for (const gid_t g : groups) {
    if (g == r.group) {
      matched = true;
      granted |= Grants(r.groupPerm);
    }
    if (const auto it = r.groups.find(g); it != r.groups.end()) {
      matched = true;
      granted |= Grants(it->second);
    }
  }
  return matched ? granted : Grants(r.other);
}

bool HasOwnEntry(const TRights& r, uid_t uid) { return uid == r.owner || r.users.count(uid) != 0; }

// Notes `who` (asked for a name only when it is needed: the system's user
// database may be slow to ask) as gaining or losing.
template <typename Who>
void Note(TAccessChange* change, const Who& who, TGranted before, TGranted after) {
  if (before == after) return;
  const QString name = who();
  if ((after & ~before) != 0 && !change->gain.contains(name)) change->gain << name;
  if ((before & ~after) != 0 && !change->lose.contains(name)) change->lose << name;
}

// Whom a plan judges by the groups he is in: the writer, who owns the new
// file, by his own process's groups, and every other user a file names by
// the groups the system gives him (nullopt: it has no entry for him).
struct TNamedUsers {
  uid_t writer = 0;
  std::vector<gid_t> writerGroups;
  std::map<uid_t, std::optional<std::vector<gid_t>>> groups;

  const std::vector<gid_t>* GroupsOf(uid_t uid) const {
    if (uid == writer) return &writerGroups;
    const auto it = groups.find(uid);
    return it != groups.end() && it->second ? &*it->second : nullptr;
  }
};

// Who `after` grants other than `before` does: the users the files name
// with their groups (`named`), and everybody else with whatever groups he
// may be in.
TAccessChange Compare(const TRights& before, const TRights& after, const TNamedUsers& named) {
  std::set<gid_t> namedGroups{before.group, after.group};
  for (const TRights* r : {&before, &after})
    for (const auto& [id, perm] : r->groups) namedGroups.insert(gid_t(id));
  std::set<uid_t> users{before.owner, after.owner};
  for (const TRights* r : {&before, &after})
    for (const auto& [id, perm] : r->users) users.insert(uid_t(id));
  std::vector<std::vector<gid_t>> memberships{{}};  // none, then each group alone
  for (const gid_t g : namedGroups) memberships.push_back({g});

  TAccessChange change;
  for (const uid_t uid : users) {
    const auto who = [uid] { return UserLabel(uid); };
    if (const std::vector<gid_t>* groups = named.GroupsOf(uid)) {
      Note(&change, who, Allowed(before, uid, *groups), Allowed(after, uid, *groups));
    } else if (HasOwnEntry(before, uid) && HasOwnEntry(after, uid)) {
      Note(&change, who, Allowed(before, uid, {}), Allowed(after, uid, {}));
    } else {
      // Granted by his entry on one side, by his groups on the other: the
      // same only where no membership makes a difference, which any one
      // group shows (a person in several is granted what each grants).
      for (const auto& groups : memberships) Note(&change, who, Allowed(before, uid, groups), Allowed(after, uid, groups));
    }
  }
  // A member of two groups is named as such only where neither group is
  // named for the same already.
  std::set<gid_t> gaining, losing;
  for (const auto& groups : memberships) {
    const TGranted was = Allowed(before, kAnybody, groups), is = Allowed(after, kAnybody, groups);
    const auto who = [&groups] { return groups.empty() ? OthersLabel() : GroupLabel(groups.front()); };
    Note(&change, who, was, is);
    if (groups.empty()) continue;
    if ((is & ~was) != 0) gaining.insert(groups.front());
    if ((was & ~is) != 0) losing.insert(groups.front());
  }
  for (auto a = namedGroups.begin(); a != namedGroups.end(); ++a) {
    for (auto b = std::next(a); b != namedGroups.end(); ++b) {
      const std::vector<gid_t> groups{*a, *b};
      TGranted was = Allowed(before, kAnybody, groups), is = Allowed(after, kAnybody, groups);
      if (gaining.count(*a) != 0 || gaining.count(*b) != 0) is &= was;
      if (losing.count(*a) != 0 || losing.count(*b) != 0) was &= is;
      const auto who = [&] { return GroupsLabel(*a, *b); };
      Note(&change, who, was, is);
    }
  }
  return change;
}

// `r` without the named entries that change nobody's rights, tried one at a
// time against what is left.
TRights WithoutIdleEntries(TRights r, const TNamedUsers& named) {
  for (auto* entries : {&r.groups, &r.users}) {
    std::vector<uint32_t> ids;
    for (const auto& [id, perm] : *entries) ids.push_back(id);
    for (const uint32_t id : ids) {
      TRights without = r;
      (entries == &r.groups ? without.groups : without.users).erase(id);
      if (Compare(r, without, named).None()) r = std::move(without);
    }
  }
  return r;
}

std::mutex gLookupMutex;
TUserGroups gLookup;

QString UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  const bool named = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found;
  return named ? QString::fromLocal8Bit(pw.pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group gr{};
  group* found = nullptr;
  const bool named = ::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found;
  return named ? QString::fromLocal8Bit(gr.gr_name) : QString::number(gid);
}

}  // namespace

bool ParseAcl(const QByteArray& value, TAcl* acl) {
  acl->clear();
  if (value.size() < kHeaderBytes || (value.size() - kHeaderBytes) % kEntryBytes != 0) return false;
  if (Le(value, 0, 4) != kAclVersion) return false;
  for (qsizetype at = kHeaderBytes; at < value.size(); at += kEntryBytes) {
    const TAclEntry e{uint16_t(Le(value, at, 2)), uint16_t(Le(value, at + 2, 2)), Le(value, at + 4, 4)};
    const bool named = e.tag == kAclUser || e.tag == kAclGroup;
    switch (e.tag) {
      case kAclUserObj:
      case kAclUser:
      case kAclGroupObj:
      case kAclGroup:
      case kAclMask:
      case kAclOther:
        break;
      default:
        return false;
    }
    acl->push_back({e.tag, uint16_t(e.perm & 7), named ? e.id : kAclNoId});
  }
  std::sort(acl->begin(), acl->end(), ByTagAndId);
  return true;
}

QByteArray EncodeAcl(TAcl acl) {
  std::sort(acl.begin(), acl.end(), ByTagAndId);
  acl.erase(std::unique(acl.begin(), acl.end(),
                        [](const TAclEntry& a, const TAclEntry& b) { return a.tag == b.tag && a.id == b.id; }),
            acl.end());
  QByteArray value;
  PutLe(&value, kAclVersion, 4);
  for (const TAclEntry& e : acl) {
    PutLe(&value, e.tag, 2);
    PutLe(&value, e.perm, 2);
    PutLe(&value, e.id, 4);
  }
  return value;
}

TAcl AclOfMode(mode_t mode) {
  return {{kAclUserObj, uint16_t((mode >> 6) & 7), kAclNoId},
          {kAclGroupObj, uint16_t((mode >> 3) & 7), kAclNoId},
          {kAclOther, uint16_t(mode & 7), kAclNoId}};
}

bool PlanAccess(uid_t oldOwner, gid_t oldGroup, mode_t oldMode, const QByteArray& oldAcl, uid_t newOwner,
                gid_t newGroup, const std::vector<gid_t>& newOwnerGroups, const TUserGroups& userGroups,
                TAccessPlan* plan) {
  *plan = TAccessPlan();
  TAcl acl;
  if (oldAcl.isEmpty()) {
    acl = AclOfMode(oldMode);
  } else if (!ParseAcl(oldAcl, &acl)) {
    return false;
  }
  const mode_t special = oldMode & 07000;
  const TRights old = Effective(acl, oldOwner, oldGroup);
  // Every user either file names is the old owner, the writer or one the old
  // list names: each is asked for his groups once.
  TNamedUsers named{newOwner, newOwnerGroups, {}};
  if (userGroups) {
    for (const uid_t uid : {oldOwner, newOwner}) named.groups.try_emplace(uid, std::nullopt);
    for (const auto& [id, perm] : old.users) named.groups.try_emplace(uid_t(id), std::nullopt);
    for (auto& [uid, groups] : named.groups)
      if (uid != newOwner) groups = userGroups(uid);
  }
  TRights wanted = old;
  if (newOwner != oldOwner || newGroup != oldGroup) {
    wanted.owner = newOwner;
    wanted.group = newGroup;
    // The writer keeps what he had, now as the owner, and the old owner by
    // name; an entry naming the owner would count for nothing.
    wanted.users.erase(newOwner);
    if (newOwner != oldOwner) {
      wanted.ownerPerm = Perm(Allowed(old, newOwner, newOwnerGroups));
      wanted.users[oldOwner] = old.ownerPerm;
    }
    // The old owning group keeps its rights by name; the new one keeps what
    // it had by name, or else what the others had, as its members who were
    // in no named group had.
    if (newGroup != oldGroup) {
      wanted.groups[oldGroup] |= old.groupPerm;
      const auto own = old.groups.find(newGroup);
      wanted.groupPerm = own != old.groups.end() ? own->second : old.other;
      wanted.groups.erase(newGroup);
    }
    plan->change = Compare(old, wanted, named);
    wanted = WithoutIdleEntries(wanted, named);
    plan->mode = special | wanted.PermBits();
    if (wanted.Named()) plan->acl = EncodeAcl(wanted.Acl());
  } else {
    plan->mode = oldMode & 07777;
    plan->acl = oldAcl;
  }
  TRights plain = wanted;
  plain.users.clear();
  plain.groups.clear();
  plan->modeWithoutAcl = special | plain.PermBits();
  plan->changeWithoutAcl = Compare(old, plain, named);
  return true;
}

std::optional<std::vector<gid_t>> SystemUserGroups(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  int err = 0;
  while ((err = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 24))
    buffer.resize(buffer.size() * 2);
  if (err != 0 || !found) return std::nullopt;
  // getgrouplist says how many groups there are when they do not fit.
  std::vector<gid_t> groups(64);
  for (;;) {
    int count = int(groups.size());
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) >= 0) {
      groups.resize(size_t(std::max(count, 0)));
      return groups;
    }
    if (count <= int(groups.size())) count = int(groups.size()) * 2;
    if (count > (1 << 20)) return std::nullopt;
    groups.resize(size_t(count));
  }
}

TUserGroups UserGroupsLookup() {
  const std::lock_guard lock(gLookupMutex);
  return gLookup ? gLookup : TUserGroups(SystemUserGroups);
}

void SetUserGroupsLookup(TUserGroups lookup) {
  const std::lock_guard lock(gLookupMutex);
  gLookup = std::move(lookup);
}

QString UserLabel(uid_t uid) { return QStringLiteral("пользователь %1").arg(UserName(uid)); }

QString GroupLabel(gid_t gid) { return QStringLiteral("группа %1").arg(GroupName(gid)); }

QString GroupsLabel(gid_t a, gid_t b) {
  return QStringLiteral("состоящие в группах %1 и %2").arg(GroupName(a), GroupName(b));
}

QString OthersLabel() { return QStringLiteral("все прочие"); }
