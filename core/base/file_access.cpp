#include "core/base/file_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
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

// An access list with the mask applied: what each entry really gives. The
// owning group and the named entries, which the mask limits, hold their
// effective rights, so a list made from them gives nobody more whatever its
// mask.
struct TRights {
  uint16_t owner = 0, group = 0, other = 0;
  std::map<uint32_t, uint16_t> users, groups;

  bool Named() const { return !users.empty() || !groups.empty(); }
  uint16_t Mask() const {
    uint16_t mask = group;
    for (const auto& [id, perm] : users) mask |= perm;
    for (const auto& [id, perm] : groups) mask |= perm;
    return mask;
  }
  mode_t PermBits() const { return mode_t(owner) << 6 | mode_t(Named() ? Mask() : group) << 3 | other; }
  TAcl Acl() const {
    TAcl acl{{kAclUserObj, owner, kAclNoId}};
    for (const auto& [id, perm] : users) acl.push_back({kAclUser, perm, id});
    acl.push_back({kAclGroupObj, group, kAclNoId});
    for (const auto& [id, perm] : groups) acl.push_back({kAclGroup, perm, id});
    if (Named()) acl.push_back({kAclMask, Mask(), kAclNoId});
    acl.push_back({kAclOther, other, kAclNoId});
    return acl;
  }
};

TRights Effective(const TAcl& acl) {
  uint16_t mask = 7;
  for (const TAclEntry& e : acl)
    if (e.tag == kAclMask) mask = e.perm;
  TRights r;
  for (const TAclEntry& e : acl) {
    switch (e.tag) {
      case kAclUserObj:
        r.owner = e.perm;
        break;
      case kAclUser:
        r.users[e.id] = e.perm & mask;
        break;
      case kAclGroupObj:
        r.group = e.perm & mask;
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

// The groups `uid` belongs to, as the system's user database tells; none
// where it does not know the user.
std::optional<std::vector<gid_t>> GroupsOf(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  std::vector<gid_t> groups(64);
  for (int attempt = 0; attempt < 4; ++attempt) {
    int n = int(groups.size());
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) >= 0) {
      groups.resize(size_t(n));
      return groups;
    }
    groups.resize(size_t(std::max(n, int(groups.size()) * 2)));
  }
  return std::nullopt;
}

bool Contains(const std::vector<gid_t>& groups, gid_t gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether the entry of the named group `gid` can go without anybody's rights
// changing: a member who matches no other group entry falls back to the
// others' rights, one who matches another keeps what that one gives.
bool GroupEntryIdle(const TRights& r, uint32_t gid) {
  const uint16_t perm = r.groups.at(gid);
  if (perm != r.other || (perm & ~r.group) != 0) return false;
  for (const auto& [id, other] : r.groups)
    if (id != gid && (perm & ~other) != 0) return false;
  return true;
}

// Whether the entry of the named user `uid` can go without his rights
// changing (the new owner's own entry never counts). Where the user's groups
// are not known, only when every way he could be matched gives the same.
bool UserEntryIdle(const TRights& r, uint32_t uid, uid_t newOwner, gid_t newGroup) {
  if (uid == newOwner) return true;
  const uint16_t perm = r.users.at(uid);
  const auto groups = GroupsOf(uid);
  if (!groups) {
    if (perm != r.other || perm != r.group) return false;
    for (const auto& [id, other] : r.groups)
      if (other != perm) return false;
    return true;
  }
  // Matched by several group entries, he may do what any one of them allows.
  std::vector<uint16_t> matched;
  if (Contains(*groups, newGroup)) matched.push_back(r.group);
  for (const auto& [id, other] : r.groups)
    if (Contains(*groups, gid_t(id))) matched.push_back(other);
  if (matched.empty()) return perm == r.other;
  bool same = false;
  for (uint16_t m : matched) {
    if ((m & ~perm) != 0) return false;
    same = same || m == perm;
  }
  return same;
}

// `r` without the named entries that change nobody's rights.
TRights WithoutIdleEntries(TRights r, uid_t newOwner, gid_t newGroup) {
  for (bool removed = true; removed;) {
    removed = false;
    for (const auto& [id, perm] : r.groups) {
      if (GroupEntryIdle(r, id)) {
        r.groups.erase(id);
        removed = true;
        break;
      }
    }
  }
  for (auto it = r.users.begin(); it != r.users.end();) {
    it = UserEntryIdle(r, it->first, newOwner, newGroup) ? r.users.erase(it) : std::next(it);
  }
  return r;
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
                gid_t newGroup, TAccessPlan* plan) {
  *plan = TAccessPlan();
  TAcl acl;
  if (oldAcl.isEmpty()) {
    acl = AclOfMode(oldMode);
  } else if (!ParseAcl(oldAcl, &acl)) {
    return false;
  }
  const mode_t special = oldMode & 07000;
  const TRights old = Effective(acl);
  TRights rights = old;
  // The old owner keeps his rights by name; the new owning group keeps what
  // it had before (its own entry, or what everybody else had), and the old
  // one gets its rights by name.
  if (newOwner != oldOwner) rights.users[oldOwner] = old.owner;
  if (newGroup != oldGroup) {
    const auto own = old.groups.find(newGroup);
    rights.group = own != old.groups.end() ? own->second : old.other;
    rights.groups[oldGroup] = old.group;
  }
  const TRights needed = WithoutIdleEntries(rights, newOwner, newGroup);
  for (const auto& [id, perm] : needed.users) plan->losers << UserLabel(uid_t(id));
  for (const auto& [id, perm] : needed.groups) plan->losers << GroupLabel(gid_t(id));
  plan->modeWithoutAcl = special | needed.PermBits();
  if (newOwner == oldOwner && newGroup == oldGroup) {
    plan->mode = oldMode & 07777;
    plan->acl = oldAcl;
  } else if (!oldAcl.isEmpty() && rights.Named()) {
    // What the list named stays named, each entry held to what it gave.
    plan->mode = special | rights.PermBits();
    plan->acl = EncodeAcl(rights.Acl());
  } else {
    plan->mode = special | needed.PermBits();
    if (needed.Named()) plan->acl = EncodeAcl(needed.Acl());
  }
  return true;
}

QString UserLabel(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  const bool named = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found;
  return QStringLiteral("пользователь %1").arg(named ? QString::fromLocal8Bit(pw.pw_name) : QString::number(uid));
}

QString GroupLabel(gid_t gid) {
  std::vector<char> buffer(16384);
  group gr{};
  group* found = nullptr;
  const bool named = ::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found;
  return QStringLiteral("группа %1").arg(named ? QString::fromLocal8Bit(gr.gr_name) : QString::number(gid));
}
