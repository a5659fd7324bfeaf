// "prof.txt": the profession records, the skill keys and the tree of categories.
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/CreationFiles.h"
#include "fixtures/InstallWriter.h"
#include "login/ProfessionGump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Writes a profession text into a temporary install folder, reads it back through
// ProfessionGump::LoadProfessions and compares the records. Most of the syntax is covered by a
// table of cases, each a text with its own check, run through one parameterised test; the tests
// after it cover the missing file, the log, the links and the skill keys. Loading and linking are
// separate steps, so tests of the tree call LinkProfessions on the list that load() returns. An
// empty text stands for a missing file.
ProfessionList load(const std::string& text) {
    qxfix::InstallOptions options;
    options.professionFile = text;
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    if (text.empty()) std::filesystem::remove(install.folder + "prof.txt");
    // Runs after the file is written or removed, so that startup finds the folder in its final
    // state.
    FileManager::startup();
    ProfessionList list;
    ProfessionGump::LoadProfessions(list);
    return list;
}

std::vector<std::string> names(const ProfessionList& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.name);
    return out;
}

using Skills = std::vector<std::pair<int, int>>;
Skills skills(const ProfessionRecord& r) {
    Skills out;
    // Pairs in record order let a check compare ids, values and their sequence at once.
    for (const auto& s : r.skills) out.emplace_back(s.id, s.value);
    return out;
}

struct Case {
    const char* label;
    // GoogleTest finds this by argument lookup and prints the label for a failed case. A friend
    // function is not a member, so the braces below still fill label, text and check in that
    // order.
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }
    std::string text;
    std::function<void(const ProfessionList&)> check;
};

std::vector<Case> cases() {
    std::vector<Case> c;
    // The values TRUE and CATEGORY and the skill key SwordPlay are matched in any case too, not
    // just the words at the start of the line.
    c.push_back({"keys in any case",
                 "Begin\nnAmE\twarrior\ntruename \"The Warrior\"\nDESC 12\ntoplevel TRUE\ngUmP 5571\ntype CATEGORY\n"
                 "children a\nSKILL SwordPlay 30\nstat STR 20\nStat dex 25\nSTAT Int 20\nEnd\n",
                 [](const ProfessionList& l) {
                     // The ASSERT leaves only this lambda, but that is enough to keep l[0] from
                     // being read on an empty list.
                     ASSERT_EQ(l.size(), 1u);
                     const ProfessionRecord& r = l[0];
                     EXPECT_EQ(r.name, "warrior");
                     EXPECT_EQ(r.trueName, "The Warrior");
                     EXPECT_EQ(r.desc, 12);
                     EXPECT_EQ(r.topLevel, 1);
                     EXPECT_EQ(r.gump, 5571);
                     EXPECT_EQ(r.isCategory, 1);
                     EXPECT_EQ(r.children, std::vector<std::string>{"a"});
                     EXPECT_EQ(skills(r), (Skills{{0, 30}}));
                     EXPECT_EQ(r.str, 20);
                     EXPECT_EQ(r.dex, 25);
                     EXPECT_EQ(r.intel, 20);
                 }});
    // The lines end in CR LF, which must not stick to the values. "yes" is not true, "Profession"
    // is not a category, and the unknown statistic and the unknown word are skipped without ending
    // the block.
    c.push_back({"unset fields and other words",
                 "Begin\r\nName plain\r\nTopLevel yes\r\nType Profession\r\nStat Luck 40\r\nColour 5\r\nEnd\r\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 1u);
                     const ProfessionRecord& r = l[0];
                     EXPECT_EQ(r.topLevel, 0);
                     EXPECT_EQ(r.isCategory, 0);
                     EXPECT_EQ(r.str + r.dex + r.intel + r.desc + r.gump, 0);
                     EXPECT_TRUE(r.trueName.empty() && r.skills.empty() && r.children.empty());
                     EXPECT_EQ(r.parent, -1);
                 }});
    // "begin" opens nothing, so "early" and "a" lie outside a block. "end" closes nothing, so
    // "Name c" still belongs to the open block and overwrites "b"; "late" comes after the close.
    c.push_back({"block words only with their case",
                 "Name early\nbegin\nName a\nBegin\nName b\nend\nName c\nEnd\nName late\n",
                 [](const ProfessionList& l) { EXPECT_EQ(names(l), std::vector<std::string>{"c"}); }});
    // "End" inside a true name closes the block; "Begin" inside one opens a new block.
    c.push_back({"block words inside a true name",
                 "Begin\nName first\nTrueName \"The End\"\nDesc 5\nEnd\n"
                 "Begin\nName second\nTrueName \"Beginner\"\nName third\nEnd\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 2u);
                     // The block closes on the TrueName line itself, so the true name is never
                     // stored and "Desc 5" already falls outside.
                     EXPECT_EQ(l[0].name, "first");
                     EXPECT_EQ(l[0].trueName, "");
                     EXPECT_EQ(l[0].desc, 0);
                     // "Beginner" starts the block over, which discards "second"; the next Name
                     // line fills the new record.
                     EXPECT_EQ(l[1].name, "third");
                 }});
    // Space, tab, comma, period and quote all separate, and runs of them give no empty names.
    // Quotes do not hold words together, so "a b" becomes two children. A second Children line
    // adds to the first.
    c.push_back({"children separators and quotes",
                 "Begin\nName cat\nChildren \"knight\", archer.mage\t healer,,\"a b\"\nChildren more\nEnd\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 1u);
                     EXPECT_EQ(l[0].children,
                               (std::vector<std::string>{"knight", "archer", "mage", "healer", "a", "b", "more"}));
                 }});
    // Lines are read 254 characters at a time: the rest of a longer line is a line of its own.
    c.push_back({"lines longer than 254 characters",
                 "Begin\nDesc 7" + std::string(248, ' ') + "Gump 9\nName " + std::string(300, 'x') + "\nEnd\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 1u);
                     EXPECT_EQ(l[0].desc, 7);
                     // "Desc 7" and 248 spaces are exactly 254 characters, so "Gump 9" begins the
                     // next piece and is read as a line.
                     EXPECT_EQ(l[0].gump, 9);
                     // The first piece holds "Name " and 249 of the x's, cut to 127. The other 51
                     // form a line with no known key and change nothing.
                     EXPECT_EQ(l[0].name, std::string(127, 'x'));
                 }});
    // An unknown key keeps its row, so the values after it do not move up. Quotes and the comma
    // are stripped from "healing", and a bare "Skill" adds no row: four lines give three skills.
    c.push_back({"skills in file order, unknown keys kept with -1",
                 "Begin\nName p\nSkill juggling 20\nSkill basketweaving 30\nSkill \"healing\", 50\nSkill\nEnd\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 1u);
                     EXPECT_EQ(skills(l[0]), (Skills{{48, 20}, {-1, 30}, {5, 50}}));
                 }});
    // The second Begin throws away the open record "a", and "c" is never stored because the text
    // ends before its End.
    c.push_back({"a block without End is dropped",
                 "Begin\nName a\nBegin\nName b\nEnd\nBegin\nName c\n",
                 [](const ProfessionList& l) { EXPECT_EQ(names(l), std::vector<std::string>{"b"}); }});
    // A number counts only as a whole: "12abc" is 0 and not 12. A missing value and 70000 also
    // give 0, while -3 is accepted as it stands.
    c.push_back({"malformed numbers are 0",
                 "Begin\nName n\nDesc 12abc\nGump\nStat Str x\nStat Dex 70000\nStat Int -3\nSkill mining 5.5\nEnd\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 1u);
                     EXPECT_EQ(l[0].desc, 0);
                     EXPECT_EQ(l[0].gump, 0);
                     EXPECT_EQ(l[0].str, 0);
                     EXPECT_EQ(l[0].dex, 0);
                     EXPECT_EQ(l[0].intel, -3);
                     // The period separates: the value is 5.
                     EXPECT_EQ(skills(l[0]), (Skills{{29, 5}}));
                 }});
    c.push_back({"names and true names are cut to 127 characters",
                 "Begin\nTrueName \"" + std::string(200, 't') + "\"\nChildren " + std::string(140, 'c') + "\nEnd\n",
                 [](const ProfessionList& l) {
                     ASSERT_EQ(l.size(), 1u);
                     EXPECT_EQ(l[0].trueName, std::string(127, 't'));
                     // The 13 characters beyond the limit are dropped and do not become a second
                     // child.
                     EXPECT_EQ(l[0].children, std::vector<std::string>{std::string(127, 'c')});
                 }});
    return c;
}

} // namespace

// Carries no state; TEST_P needs a fixture class that supplies the parameter.
class ProfessionText : public ::testing::TestWithParam<Case> {};

TEST_P(ProfessionText, IsReadWithinItsLines) {
    const Case& c = GetParam();
    // The generated test names hold only an index, so the label is added to failure messages here.
    SCOPED_TRACE(c.label);
    c.check(load(c.text));
}

// Test names may contain only letters, digits and underscores, and the labels have spaces, so the
// index is used.
INSTANTIATE_TEST_SUITE_P(ProfessionFile, ProfessionText, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(ProfessionFile, MissingFileGivesAnEmptyListAndItsLogLine) {
    ProfessionList list = load("");
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(QXReport::lastLine(), "File:ProfessionGump.cpp, Function:CApp::readConfig: cannot open file ''.\n");
    // A list loaded before is replaced, not kept.
    list.push_back({});
    // The file is still missing, so the added record must go even though nothing can be read in
    // its place.
    ProfessionGump::LoadProfessions(list);
    EXPECT_TRUE(list.empty());
}

// Each unknown key is logged once a read, however often and in whatever case the file names it.
TEST(ProfessionFile, AnUnknownSkillKeyIsLoggedOnce) {
    const auto count = [](const std::string& text, const std::string& word) {
        std::size_t n = 0;
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    };
    // The report file also holds what earlier tests logged, so only the part beyond its present
    // length is searched.
    const std::string before = qxtest::ReadFile(QXReport::reportFilePath());
    // The key basketweaving stands here three times, in two blocks and two spellings, and may give
    // only one line.
    load("Begin\nName a\nSkill basketweaving 30\nSkill BasketWeaving 10\nSkill mining 5\nEnd\n"
         "Begin\nName b\nSkill basketweaving 20\nSkill kiting 20\nEnd\n");
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath()).substr(before.size());
    EXPECT_EQ(count(log, "prof.txt names the unknown skill 'basketweaving'."), 1u) << log;
    EXPECT_EQ(count(log, "prof.txt names the unknown skill 'kiting'."), 1u) << log;
    // The total of two shows that neither "mining" nor the second spelling of "basketweaving"
    // added a line.
    EXPECT_EQ(count(log, "unknown skill"), 2u) << "mining is known";
}

TEST(ProfessionFile, ChildrenLinkToTheCategoryListedLast) {
    ProfessionList list = load("Begin\nName first\nChildren shared one\nEnd\n"
                               "Begin\nName SHARED\nEnd\n"
                               "Begin\nName second\nChildren Shared ghost\nEnd\n"
                               "Begin\nName one\nEnd\n"
                               "Begin\nName shared\nEnd\n");
    // Names match in any case, and the first matching record is taken. Record 1, "SHARED", gets
    // parent 0 from "first" and then parent 2 from "second"; record 4, "shared", is never reached.
    ProfessionGump::LinkProfessions(list);
    ASSERT_EQ(names(list), (std::vector<std::string>{"first", "SHARED", "second", "one", "shared"}));
    EXPECT_EQ(list[1].parent, 2); // listed by both, the later category wins
    EXPECT_EQ(list[3].parent, 0);
    EXPECT_EQ(list[4].parent, -1); // only the first record of a name is linked
    EXPECT_EQ(list[0].parent, -1);
    // A child no record answers stays listed.
    EXPECT_EQ(list[2].children, (std::vector<std::string>{"Shared", "ghost"}));
}

TEST(ProfessionFile, SkillKeysFollowTheSkillOrderInAnyCase) {
    const auto& skills = qxfix::InstallSkills();
    ASSERT_EQ(skills.size(), 49u);
    for (std::size_t id = 0; id < skills.size(); ++id) {
        // A skill's id is its position in the list, so the order of the install's skills must not
        // change.
        EXPECT_EQ(SkillIdFromKey(skills[id].key), static_cast<int>(id)) << skills[id].key;
        std::string upper = skills[id].key;
        // toupper is undefined for negative values, and a plain char can be negative, hence the
        // cast to unsigned char.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(SkillIdFromKey(upper), static_cast<int>(id)) << upper;
    }
    // The whole key has to match: a prefix, a trailing space or an added letter gives -1, as does
    // an empty key.
    for (const char* unknown : {"", "sword", "swordplay ", "removetraps"}) EXPECT_EQ(SkillIdFromKey(unknown), -1) << unknown;
}

// The install's professions are whole: known skills, statistics and skills within the sliders'
// ranges and sums, and every child a record.
TEST(ProfessionFile, InstallFileDescribesATreeTheScreenCanShow) {
    ProfessionList list = load(qxfix::ProfessionFileText());
    ProfessionGump::LinkProfessions(list);
    ASSERT_GE(list.size(), 8u);
    int topLevel = 0;
    for (const ProfessionRecord& r : list) {
        SCOPED_TRACE(r.name);
        topLevel += r.topLevel;
        // A record is either on the first level or listed by a category, and never both or
        // neither.
        EXPECT_EQ(r.topLevel == 1, r.parent == -1);
        if (r.isCategory) {
            EXPECT_FALSE(r.children.empty());
            // A category leads to its children and has no values of its own to check.
            continue;
        }
        // The three statistics share 65 points and each lies between 10 and 45.
        EXPECT_EQ(r.str + r.dex + r.intel, 65);
        for (int stat : {r.str, r.dex, r.intel}) EXPECT_TRUE(stat >= 10 && stat <= 45) << stat;
        ASSERT_EQ(r.skills.size(), 3u);
        int sum = 0;
        for (const auto& s : r.skills) {
            // An id of -1 would mean a key that SkillIdFromKey does not know.
            EXPECT_GE(s.id, 0);
            EXPECT_TRUE(s.value >= 0 && s.value <= 50);
            sum += s.value;
        }
        // The three skill values share 100 points, for example 50, 30 and 20.
        EXPECT_EQ(sum, 100);
    }
    EXPECT_GE(topLevel, 3);
}
