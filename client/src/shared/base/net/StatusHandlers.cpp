/*
 * Applies the server's packets on statistics, skills, death, following, grouping and combat to the
 * player object, the shared records and the windows. As a rule a handler reads its fields, drops a
 * short packet before changing anything, then stores what lasts and tells the windows; skill lists
 * differ, as their complete records are kept. The shared state is g_statusRecord, g_skills and
 * g_combat, the last holding serials that are looked up again when an object is needed. Pair
 * packets share updatePair, and HandleSkills picks a reader by list type.
 */
#include "net/StatusHandlers.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/TargetGump.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketText.h"
#include "render/GraphicManager.h"
#include "windows/PartyList.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

StatusRecord g_statusRecord;
SkillTables g_skills;
CombatState g_combat;

namespace {

constexpr std::size_t kNameBytes = 30;
// Sex, three statistics, four shown values, gold, armour, weight.
constexpr int kStatsBytes = 23;
constexpr int kStatHue = 368, kStatFont = 3;
constexpr int kDeathSong = 42;
constexpr int kSkillRecordBytes = 7;

enum SkillListType { FullList = 0, SeparateList = 1, SkillNames = 254, OneSkill = 255 };

bool isPlayer(std::uint32_t serial) { return pPlayerObject && pPlayerObject->serial == serial; }

CMobile* findMobile(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// An overhead text in hue 0, font 3; speaker null keeps the plain system line in the journal.
void say(CObj* object, const char* text, const char* speaker = nullptr) {
    // Callers pass lookups and pPlayerObject unchecked, so null is simply silent.
    if (!object) return;
    if (speaker) {
        TextManager::SetBarkKind(TextManager::Speech);
        TextManager::SetSpeakerName(speaker);
    }
    object->AddOverheadText(text, 0, 3, nullptr, false);
}

// The string's copy adds no terminator, so the zero fill supplies it, and size must be at least 1.
// With size 30, a 35-character name keeps 29.
void copyName(char* to, std::size_t size, const std::string& name) {
    std::fill_n(to, size, '\0');
    name.copy(to, std::min(name.size(), size - 1));
}

// Checks nothing itself: the caller must have seen kStatsBytes left, 1 + 3 * 2 + 4 * 2 + 4 + 2 + 2
// = 23, and the reads must keep this order.
void readStats(PacketReader& r, StatusRecord& s) {
    s.statsPresent = true;
    s.sex = r.GetByte();
    s.strength = r.GetShort();
    s.dexterity = r.GetShort();
    s.intelligence = r.GetShort();
    for (std::uint16_t& v : s.shown) v = r.GetShort();
    s.gold = r.GetLong();
    s.armour = r.GetShort();
    s.weight = r.GetShort();
}

// The difference messages against the remembered statistics (-1: none yet), then the new ones.
void reportStats(CPlayerMobile& p, const StatusRecord& s) {
    static constexpr const char* kFormats[3] = {"Your strength has changed by %d.  It is now %d.",
                                                "Your dexterity has changed by %d.  It is now %d.",
                                                "Your intelligence has changed by %d.  It is now %d."};
    const int now[3] = {s.strength, s.dexterity, s.intelligence};
    for (int i = 0; i < 3; ++i) {
        std::int32_t& stored = p.rememberedStats[i];
        // With 50 remembered and 53 arriving, the message says changed by 3, now 53.
        if (stored != -1 && stored != now[i] && cfg::StatReport) {
            char text[96];
            std::snprintf(text, sizeof text, kFormats[i], now[i] - stored, now[i]);
            TextManager::AddSystemMessage(kStatHue, kStatFont, text);
        }
        // Stored even when the report is switched off, so switching it on later does not announce
        // old changes.
        stored = now[i];
    }
}

void copyPartyName(std::uint32_t serial, const char* name) {
    if (serial == 0 || !g_partyList.IsMember(serial)) return;
    for (PartyList::Member& m : g_partyList.members)
        if (m.serial == serial) copyName(m.name, sizeof m.name, name);
}

// A pair packet (0xA1..0xA3): which is 0 hits, 1 mana, 2 stamina.
void updatePair(PacketBytes packet, int which, const char* handler) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    // Braces evaluate left to right, so the first short read fills the first member; arguments of
    // an ordinary call would have no fixed order.
    const StatPair pair{r.GetShort(), r.GetShort()};
    if (PacketMalformed(r, handler)) return;
    CMobile* m = findMobile(serial);
    if (!m) return;
    if (m->IsPlayer()) {
        auto* p = static_cast<CPlayerMobile*>(m);
        std::int32_t* fields[3][2] = {{&p->maxHits, &p->hits}, {&p->maxMana, &p->mana}, {&p->maxStamina, &p->stamina}};
        *fields[which][0] = pair.maximum;
        *fields[which][1] = pair.current;
    }
    if (which == 0) SetTargetGumpHits(serial, pair.current, pair.maximum);
    // Just the pair that arrived is filled in; the empty two mark what this packet did not carry.
    std::optional<StatPair> pairs[3];
    pairs[which] = pair;
    GetStatusWindows().AttributesChanged(m, pairs[0], pairs[1], pairs[2]);
}

void deleteEveryOverheadText() {
    CObj::DeleteEveryOverheadText();
    // Gathered first and deleted afterwards, because deleting during the walk could break the
    // nextSibling link it follows.
    std::vector<CBarkGump*> barks;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        if (g->IsBarkGump()) barks.push_back(static_cast<CBarkGump*>(g));
    for (CBarkGump* b : barks) CBarkGump::Delete(b);
}

void readSkillNames(PacketReader& r) {
    const int count = r.GetShort();
    // Names gather in a local table and reach g_skills only when all have been read, so a packet
    // cut short leaves the old names whole.
    SkillTables::Name names[SkillTables::kSkillCount];
    int stored = 0;
    for (; stored < std::min(count, SkillTables::kSkillCount); ++stored) {
        const std::uint8_t usable = r.GetByte();
        const std::string name = packettext::NameField(r.GetPtr(r.GetByte()));
        if (PacketMalformed(r, "HandleSkills")) return;
        names[stored].usable = usable;
        copyName(names[stored].text, sizeof names[stored].text, name);
    }
    if (count > SkillTables::kSkillCount)
        QXReport::warning("HandleSkills: %d skill names, only %d kept.\n", count, SkillTables::kSkillCount);
    std::copy_n(names, SkillTables::kSkillCount, g_skills.names);
    g_skills.nameCount = stored;
}

void readOneSkill(PacketReader& r) {
    const int id = r.GetShort();
    const SkillValue v{r.GetShort(), r.GetShort(), r.GetByte()};
    if (PacketMalformed(r, "HandleSkills")) return;
    // Here ids count from 0, in the lists from 1: id 0 here and id 1 there are the same slot.
    if (id >= SkillTables::kSkillCount) {
        QXReport::error("HandleSkills: skill id %d is out of range. skipped.\n", id);
        return;
    }
    SkillsWindow& window = GetSkillsWindow();
    // Called while g_skills still has the old value; SetSkillValues gets only the id, so the new
    // one is put in the table before it.
    window.ShowSkillChange(id, v.value);
    g_skills.values[id] = v;
    window.SetSkillValues(id);
}

// Types 0 and 1: records of id (from 1; 0 ends), value, base value and lock, at most 50.
void readSkillList(PacketReader& r, int type) {
    SkillsWindow& window = GetSkillsWindow();
    // The flag opens the window for one list: it is cleared whether or not it was set.
    if (window.GetOpenOnSkillList()) window.OpenSkillsWindow();
    window.SetOpenOnSkillList(false);
    SkillValue separate[SkillTables::kSkillCount];
    SkillValue* table = type == FullList ? g_skills.values : separate;
    // A full list replaces everything, so skills it leaves out fall back to the default value. A
    // separate list leaves g_skills alone.
    if (type == FullList) std::fill_n(g_skills.values, SkillTables::kSkillCount, SkillValue{});
    // Testing for 2 bytes lets a list end with the packet, without its closing 0 and without
    // marking the reader malformed.
    for (int n = 0; n < SkillTables::kSkillCount && r.Remaining() >= 2; ++n) {
        const int id = r.GetShort();
        if (id == 0) break;
        const SkillValue v{r.GetShort(), r.GetShort(), r.GetByte()};
        // A record cut short ends the loop, but those before it stay and the window is still told.
        if (PacketMalformed(r, "HandleSkills")) break;
        // An id equal to kSkillCount is still valid, since id - 1 indexes the table: id 50 goes to
        // slot 49.
        if (id > SkillTables::kSkillCount) {
            QXReport::error("HandleSkills: skill id %d is out of range. skipped.\n", id);
            continue;
        }
        table[id - 1] = v;
    }
    if (type == FullList)
        window.FullListArrived();
    else
        window.SeparateListArrived(separate);
}

} // namespace

// Looked up anew each time, so a combatant that is no longer known gives null, not a stale
// pointer.
CDynamicObj* GetCombatant() {
    return g_combat.combatantSerial ? CObjectManager::FindObject(g_combat.combatantSerial) : nullptr;
}

void ResetCombatState() { g_combat = {}; }

void HandleMobileStatus(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::string name = packettext::NameField(r.GetPtr(kNameBytes));
    StatusRecord s;
    s.hits = r.GetShort();
    s.maxHits = r.GetShort();
    const bool renamable = r.GetByte() != 0;
    const bool flagged = r.GetByte() != 0;
    if (PacketMalformed(r, "HandleMobileStatus")) return;
    copyName(s.name, sizeof s.name, name);
    // The 40 bytes of fixed fields are known to be there by now. The statistics block is optional,
    // and a cut one does not cost the packet its name and hits.
    if (flagged && r.Remaining() >= kStatsBytes)
        readStats(r, s);
    else if (flagged)
        QXReport::warning("HandleMobileStatus: the statistics block is cut short. taken as absent.\n");
    g_statusRecord = s;

    // Without the block there is nothing to compare: no message and the remembered values stay.
    if (isPlayer(serial) && s.statsPresent) reportStats(*pPlayerObject, s);
    copyPartyName(serial, s.name);
    SetTargetGumpHits(serial, s.hits, s.maxHits);
    GetStatusWindows().StatusArrived(serial, s, renamable);
    if (isPlayer(serial)) GetStatusWindows().ShopGold(s.gold);
}

void HandleFollowReply(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t follower = r.GetLong();
    const std::uint32_t followed = r.GetLong();
    if (PacketMalformed(r, "HandleFollowReply")) return;
    CPlayerMobile* p = pPlayerObject;
    if (!p) return;
    // A zero on either side ends following. Otherwise an unknown target leaves the follow state as
    // it was.
    if (follower == 0 || followed == 0) {
        say(p, "No longer following.", "YOU");
        p->following = 0;
        return;
    }
    CDynamicObj* target = CObjectManager::FindObject(followed);
    if (!target) return;
    say(target, "Now following.", "???");
    p->following = 1;
    p->followedSerial = followed;
}

// State 1 just closes gumps; any other value runs the death sequence. The fade frame set there
// also makes ShowAsciiSpeech drop speech while it is not 0.
void HandleDeathState(PacketBytes packet) {
    PacketReader r(packet);
    const int state = r.GetByte();
    if (PacketMalformed(r, "HandleDeathState")) return;
    CGumpManager::CloseGumpsExcept();
    if (state == 1) {
        CGumpManager::DeleteGump(CGumpManager::modalGump);
        return;
    }
    GetWorldWindows().DeleteGump(g_pDragGump);
    g_pDragGump = nullptr;
    CGumpManager::DeleteGump(CGumpManager::modalGump);
    // A death repeated during its fade starts the fade again and asks for its song again: the
    // music may have been switched on, or another song forced, since the first.
    g_deathFadeFrame = 1;
    deleteEveryOverheadText();
    GetSongPlayer().PlaySong(kDeathSong, true, true);
    if (pPlayerObject && pPlayerObject->warMode) CApp::ToggleWarMode(0);
}

void HandleMobileAttributes(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    StatPair pairs[3];
    // The pairs come as hits, mana, stamina; with the serial that is 4 + 3 * 4 = 16 bytes.
    for (StatPair& pair : pairs) pair = {r.GetShort(), r.GetShort()};
    if (PacketMalformed(r, "HandleMobileAttributes")) return;
    CMobile* m = findMobile(serial);
    if (!m) return;
    if (m->IsPlayer()) {
        auto* p = static_cast<CPlayerMobile*>(m);
        p->maxHits = pairs[0].maximum, p->hits = pairs[0].current;
        p->maxMana = pairs[1].maximum, p->mana = pairs[1].current;
        p->maxStamina = pairs[2].maximum, p->stamina = pairs[2].current;
    }
    SetTargetGumpHits(serial, pairs[0].current, pairs[0].maximum);
    GetStatusWindows().AttributesChanged(m, pairs[0], pairs[1], pairs[2]);
}

void HandleUpdatePair1(PacketBytes packet) { updatePair(packet, 0, "HandleUpdatePair1"); }
void HandleUpdatePair2(PacketBytes packet) { updatePair(packet, 1, "HandleUpdatePair2"); }
void HandleUpdatePair3(PacketBytes packet) { updatePair(packet, 2, "HandleUpdatePair3"); }

void HandleFightSwing(PacketBytes packet) {
    PacketReader r(packet);
    r.GetByte();
    r.GetLong(); // the attacker
    const std::uint32_t defender = r.GetLong();
    if (PacketMalformed(r, "HandleFightSwing")) return;
    g_combat.faceSerial = defender;
}

void HandleSetCombatant(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    if (PacketMalformed(r, "HandleSetCombatant")) return;
    // A serial with no object here is stored as 0, which also clears the earlier combatant.
    g_combat.combatantSerial = CObjectManager::FindObject(serial) ? serial : 0;
}

void HandleClearCombatant(PacketBytes) { g_combat.combatantSerial = 0; }

void HandleCombatantConfirmed(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    if (PacketMalformed(r, "HandleCombatantConfirmed")) return;
    const std::uint32_t old = g_combat.attackTarget;
    // Stored even if no such mobile is known; only the redraw and the gump need the object. Serial
    // 0 clears the target.
    g_combat.attackTarget = serial;
    // Both are drawn again: the hue of the attack target follows it.
    if (CDynamicObj* o = old ? CObjectManager::FindObject(old) : nullptr) o->DirtyOwnRect();
    CMobile* target = serial ? findMobile(serial) : nullptr;
    if (target) {
        target->DirtyOwnRect();
        OpenAttackTargetGump(target);
    }
}

void HandleGroupReply(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t first = r.GetLong();
    const std::uint32_t second = r.GetLong();
    if (PacketMalformed(r, "HandleGroupReply")) return;
    // With first 0, second can be a result code: 1 removed, 0 illegal. Anything else is taken as a
    // pair of serials, announced over the second object if the first is the player.
    if (first != 0 || (second != 0 && second != 1)) {
        if (isPlayer(first)) say(CObjectManager::FindObject(second), "Now grouped.");
        return;
    }
    say(pPlayerObject, second == 1 ? "Removed from group." : "Illegal group.");
}

// The type byte chooses the reader; each reader checks its own fields, since this test covers only
// that byte.
void HandleSkills(PacketBytes packet) {
    PacketReader r(packet);
    const int type = r.GetByte();
    if (PacketMalformed(r, "HandleSkills")) return;
    switch (type) {
    case SkillNames: readSkillNames(r); break;
    case OneSkill: readOneSkill(r); break;
    case FullList:
    case SeparateList: readSkillList(r, type); break;
    default: QXReport::warning("HandleSkills: list type %d is unknown. ignored.\n", type);
    }
}

void HandleWarMode(PacketBytes packet) {
    PacketReader r(packet);
    const int mode = r.GetByte();
    std::uint8_t style[3];
    for (std::uint8_t& b : style) b = r.GetByte();
    if (PacketMalformed(r, "HandleWarMode")) return;
    std::copy_n(style, 3, CApp::fightingStyle);
    CApp::SetWarMode(mode);
}

void HandlePacketBB(PacketBytes) {}
