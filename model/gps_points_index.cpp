// Name index of the point library: one open-addressing table of chains, each
// chain the records of one name (upper-cased) in library order, with a
// position hint per record. See CPointNameIndex for the layout.
#include <algorithm>
#include <memory>
#include <vector>

#include "kvrtk/model/points.h"
#include "model/name_key.h"

namespace kvrtk {

namespace {

CGPSPointArray* GroupAt(const CMyObArray& groups, INT_PTR g) {
    return static_cast<CGPSPointArray*>(groups.GetAt(g));
}

constexpr size_t kMinSlots = 16;

// The slot array holds pairs: the first entry of a chain (or kNone) and the
// low half of the chain's hash beside it, so that a probe at a million names
// compares hashes within the array and reads an entry (elsewhere in memory)
// only when they agree: about one cache miss per look-up instead of one per
// slot passed.
using Slots = std::vector<std::uint32_t>;
std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash); }
size_t SlotCount(const Slots& s) { return s.size() / 2; }
std::uint32_t& Head(Slots& s, size_t slot) { return s[2 * slot]; }
std::uint32_t Head(const Slots& s, size_t slot) { return s[2 * slot]; }
std::uint32_t TagAt(const Slots& s, size_t slot) { return s[2 * slot + 1]; }
void SetSlot(Slots& s, size_t slot, std::uint32_t head, std::uint32_t tag) {
    s[2 * slot] = head;
    s[2 * slot + 1] = tag;
}


}  // namespace

CPointNameIndex::CPointNameIndex() : m_changes(std::make_shared<std::uint64_t>(0)) {}

void CPointNameIndex::vClear() {
    std::vector<std::uint32_t>().swap(m_slots);
    std::vector<Entry>().swap(m_entries);
    m_free = kNone;
    m_used = 0;
    m_groups = -1;
}

void CPointNameIndex::vGrow(size_t names) {
    // At most half the slots in use keeps the probe sequences short.
    size_t want = kMinSlots;
    while (want < names * 2) want <<= 1;
    if (want <= SlotCount(m_slots)) return;
    Slots old(2 * want, kNone);
    old.swap(m_slots);
    const size_t mask = want - 1;
    for (size_t j = 0; j < SlotCount(old); ++j) {
        if (Head(old, j) == kNone) continue;
        size_t i = static_cast<size_t>(TagAt(old, j)) & mask;
        while (Head(m_slots, i) != kNone) i = (i + 1) & mask;
        SetSlot(m_slots, i, Head(old, j), TagAt(old, j));
    }
}

size_t CPointNameIndex::uSlot(const CString& name, std::uint64_t hash, bool& stale) const {
    const size_t mask = SlotCount(m_slots) - 1;
    const std::uint32_t tag = Tag(hash);
    for (size_t i = static_cast<size_t>(tag) & mask;; i = (i + 1) & mask) {
        const std::uint32_t head = Head(m_slots, i);
        if (head == kNone) return i;
        if (TagAt(m_slots, i) != tag) continue;
        const Entry& first = m_entries[head];
        if (first.hash != hash) continue;
        if (bSameName(first.point->m_strName, name)) return i;
        // Another name of the same hash, or a first record renamed since it
        // was indexed (its name no longer gives the hash it was filed under).
        if (uNameHash(first.point->m_strName) != first.hash) stale = true;
    }
}

std::uint32_t CPointNameIndex::uNewEntry(const Entry& entry) {
    if (m_free != kNone) {
        const std::uint32_t e = m_free;
        m_free = m_entries[e].next;
        m_entries[e] = entry;
        return e;
    }
    m_entries.push_back(entry);
    return static_cast<std::uint32_t>(m_entries.size() - 1);
}

void CPointNameIndex::vBuild(CMyObArray& groups) {
    vClear();
    groups.vWatch(m_changes);
    size_t total = 0;
    for (INT_PTR g = 0; g < groups.GetSize(); ++g)
        if (CGPSPointArray* group = GroupAt(groups, g)) total += static_cast<size_t>(group->GetSize());
    m_entries.reserve(total);
    vGrow(total);
    // Walking the library backwards and putting each record first in its
    // chain leaves every chain in library order.
    for (INT_PTR g = groups.GetSize() - 1; g >= 0; --g) {
        CGPSPointArray* group = GroupAt(groups, g);
        if (!group) continue;
        group->m_PointArray.vWatch(m_changes);
        for (INT_PTR i = group->GetSize() - 1; i >= 0; --i) {
            CPointArray* point = group->GetAt(i);
            const std::uint64_t hash = uNameHash(point->m_strName);
            bool stale = false;
            const size_t slot = uSlot(point->m_strName, hash, stale);
            const std::uint32_t head = Head(m_slots, slot);
            const std::uint32_t e =
                uNewEntry(Entry{point, hash, static_cast<std::int32_t>(g), static_cast<std::int32_t>(i), head, kNone});
            if (head == kNone) {
                m_entries[e].prev = e;
                ++m_used;
            } else {
                m_entries[e].prev = m_entries[head].prev;
                m_entries[head].prev = e;
            }
            SetSlot(m_slots, slot, e, Tag(hash));
        }
    }
    m_groups = groups.GetSize();
    m_seen = *m_changes;
}

bool CPointNameIndex::bSameShape(const CMyObArray& groups) const {
    // Every list the index was built from reports its changes to the counter;
    // the count guards against a list of groups that was never watched.
    return m_groups == groups.GetSize() && *m_changes == m_seen;
}

std::uint32_t CPointNameIndex::uFind(const CString& name, bool& stale) const {
    if (m_slots.empty()) return kNone;
    return Head(m_slots, uSlot(name, uNameHash(name), stale));
}

void CPointNameIndex::vAdd(int group, CPointArray* point, INT_PTR pos) {
    vGrow(m_used + 1);
    const std::uint64_t hash = uNameHash(point->m_strName);
    bool stale = false;
    const size_t slot = uSlot(point->m_strName, hash, stale);
    const std::uint32_t head = Head(m_slots, slot);
    const std::uint32_t e = uNewEntry(Entry{point, hash, group, static_cast<std::int32_t>(pos), kNone, kNone});
    if (head == kNone) {
        m_entries[e].prev = e;
        SetSlot(m_slots, slot, e, Tag(hash));
        ++m_used;
        return;
    }
    // Appended records follow every record of their own and earlier groups:
    // from the chain's last entry back over the entries of later groups.
    std::uint32_t after = m_entries[head].prev;
    while (m_entries[after].group > group) {
        if (after == head) {
            after = kNone;
            break;
        }
        after = m_entries[after].prev;
    }
    if (after == kNone) {  // the new first entry of the chain
        m_entries[e].next = head;
        m_entries[e].prev = m_entries[head].prev;
        m_entries[head].prev = e;
        Head(m_slots, slot) = e;
        return;
    }
    const std::uint32_t next = m_entries[after].next;
    m_entries[e].prev = after;
    m_entries[e].next = next;
    m_entries[after].next = e;
    if (next == kNone)
        m_entries[head].prev = e;
    else
        m_entries[next].prev = e;
}

void CPointNameIndex::vRemove(const CPointArray* point) {
    if (m_slots.empty()) return;
    const std::uint64_t hash = uNameHash(point->m_strName);
    const size_t mask = SlotCount(m_slots) - 1;
    const std::uint32_t tag = Tag(hash);
    for (size_t slot = static_cast<size_t>(tag) & mask; Head(m_slots, slot) != kNone; slot = (slot + 1) & mask) {
        if (TagAt(m_slots, slot) != tag) continue;
        const std::uint32_t head = Head(m_slots, slot);
        if (m_entries[head].hash != hash) continue;
        for (std::uint32_t e = head; e != kNone; e = m_entries[e].next) {
            if (m_entries[e].point != point) continue;
            Entry& x = m_entries[e];
            if (e == head) {
                if (x.next == kNone) {
                    vEraseSlot(slot);
                    --m_used;
                } else {
                    m_entries[x.next].prev = x.prev;
                    Head(m_slots, slot) = x.next;
                }
            } else {
                m_entries[x.prev].next = x.next;
                if (x.next == kNone)
                    m_entries[head].prev = x.prev;
                else
                    m_entries[x.next].prev = x.prev;
            }
            x = Entry{};
            x.next = m_free;
            m_free = e;
            return;
        }
    }
    // Renamed since it was indexed: its entry cannot be found by its name and
    // would outlive the record. The next use of the index rebuilds it.
    m_groups = -1;
}

void CPointNameIndex::vEraseSlot(size_t slot) {
    // Backward-shift deletion: later members of the probe run move up into
    // the gap when their home slot allows, so no search stops short.
    const size_t mask = SlotCount(m_slots) - 1;
    size_t gap = slot;
    SetSlot(m_slots, gap, kNone, 0);
    for (size_t j = (gap + 1) & mask; Head(m_slots, j) != kNone; j = (j + 1) & mask) {
        const size_t home = static_cast<size_t>(TagAt(m_slots, j)) & mask;
        const bool movable = gap <= j ? (home <= gap || home > j) : (home <= gap && home > j);
        if (movable) {
            SetSlot(m_slots, gap, Head(m_slots, j), TagAt(m_slots, j));
            SetSlot(m_slots, j, kNone, 0);
            gap = j;
        }
    }
}

void CPointNameIndex::vAddGroup(CGPSPointArray* group) {
    if (group) group->m_PointArray.vWatch(m_changes);
    ++m_groups;
    m_seen = *m_changes;
}

INT_PTR CPointNameIndex::nLocate(const CMyObArray& groups, Entry& entry) {
    const CGPSPointArray* group = GroupAt(groups, entry.group);
    if (!group) return -1;
    const INT_PTR size = group->GetSize();
    // Records only move toward the front of their group (removals before
    // them), so the walk goes down from the hint.
    for (INT_PTR i = std::min<INT_PTR>(entry.pos, size - 1); i >= 0; --i) {
        if (group->GetAt(i) == entry.point) {
            entry.pos = static_cast<std::int32_t>(i);
            return i;
        }
    }
    return -1;
}

}  // namespace kvrtk
