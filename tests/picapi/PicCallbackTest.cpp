// The extended commands and the callback tables over the demo printer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "PicApiSupport.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr int kA4 = 9;
// 2400 is 24 hundreds, the sum of bits 8 (callback tables) and 16 (paper sizes and user papers).
constexpr int kCallbackLevels = 800 + 1600;  // feature bits 8 and 16, in hundreds

std::wstring Demo() { return DemoPrinter(); }

// A command block: the head, then the DEVMODE, in guarded memory.
template <class Block>
class CommandBlock {
public:
    // The skew alters only the size field. The memory holds the true bytes, so a skew of 1
    // declares one byte more than is there and -1 one byte less.
    CommandBlock(const std::vector<BYTE>& devMode, long long mode, int sizeSkew = 0)
        : m_memory(sizeof(Block) + devMode.size()) {
        auto* head = reinterpret_cast<Block*>(m_memory.data());
        std::memset(head, 0, sizeof(Block));
        head->mode = mode;
        head->size = static_cast<long long>(devMode.size()) + sizeSkew;
        std::memcpy(m_memory.data() + sizeof(Block), devMode.data(), devMode.size());
    }
    void* get() { return m_memory.data(); }

private:
    GuardedBuffer m_memory;
};

std::vector<BYTE> AnsiDevModeOf(PicHandle* handle) {
    int size = 0;
    EXPECT_EQ(Pic().PIC_GetDevMode(handle, nullptr, &size), 0);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    EXPECT_EQ(Pic().PIC_GetDevMode(handle, reinterpret_cast<DEVMODEA*>(bytes.data()), &size), 0);
    return bytes;
}

// The size is passed apart from the block, so that a test can misstate it; it counts the block's
// head and not the DEVMODE behind it.
int Command(PicHandle* handle, int command, int size, void* block) {
    return Pic().PIC_ExtendedCommand(handle, command, size, block, 0, nullptr);
}

// The block in memory is whole whatever size is given, so a wrong size changes only the number
// that the export is told.
int StartPage(PicHandle* handle, long long choice, int size = sizeof(PicStartPageBlock)) {
    GuardedBuffer block(sizeof(PicStartPageBlock));
    std::memset(block.data(), 0, sizeof(PicStartPageBlock));
    reinterpret_cast<PicStartPageBlock*>(block.data())->choice = choice;
    return Command(handle, 2, size, block.data());
}

// Needs an instance whose version carries bit 8. Without that bit the address in the record is
// null and must not be dereferenced.
const PicCallbackTable& WideTable(Bound& pic) {
    return *static_cast<const PicCallbackTable*>(pic.info().callbackTable);
}

}  // namespace

// ------------------------------------------------------------ extended commands

TEST(PicCommands, UnknownCommandsAndBadBlocksChangeNothing) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    const Readback before = ReadAll(pic.get());
    // The blocks carry landscape while the instance holds portrait, so a block taken in spite of
    // its bad size would show in the readback.
    std::vector<BYTE> wide = DevModeOf(pic.get());
    reinterpret_cast<DEVMODEW*>(wide.data())->dmOrientation = DMORIENT_LANDSCAPE;
    std::vector<BYTE> ansi = AnsiDevModeOf(pic.get());
    reinterpret_cast<DEVMODEA*>(ansi.data())->dmOrientation = DMORIENT_LANDSCAPE;
    CommandBlock<PicDevModeBlockW> overByOne(wide, 1, 1), underByOne(wide, 1, -1), good(wide, 1);
    CommandBlock<PicDevModeBlockA> ansiOver(ansi, 1, 1), ansiGood(ansi, 1);
    struct Case {
        const char* name;
        int command;
        int size;
        void* block;
    };
    // Each row has one thing wrong. Commands 0 and 3 take the ANSI block and 1 and 4 the wide one,
    // whose sizes are 1040 and 2064; command 2 takes the start page. The first two rows pass a
    // good block, so that only the command number can be the reason for the refusal.
    const Case cases[] = {
        {"command 5", 5, 2064, good.get()},
        {"command -1", -1, 2064, good.get()},
        {"size field one over", 1, 2064, overByOne.get()},
        {"size field one under", 4, 2064, underByOne.get()},
        {"ANSI size field one over", 0, 1040, ansiOver.get()},
        {"block size one short", 1, 2063, good.get()},
        {"block size one long", 4, 2065, good.get()},
        {"wide command with the ANSI block size", 1, 1040, good.get()},
        {"ANSI command with the wide block size", 3, 2064, ansiGood.get()},
        {"no block", 1, 2064, nullptr},
        {"start page without block", 2, 1032, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Command(pic.get(), c.command, c.size, c.block), 5) << c.name;
        EXPECT_TRUE(ReadAll(pic.get()) == before) << c.name;
    }
    for (int size : {1031, 1033}) EXPECT_EQ(StartPage(pic.get(), 1, size), 5) << size;
    // 0 and 5 lie just outside the choices 1 to 4. The last value is 2^32 + 1: cut to 32 bits it
    // would be 1, a choice that is accepted elsewhere, so the whole 64 bits have to be compared.
    for (long long choice : {0LL, 5LL, 0x100000001LL}) EXPECT_EQ(StartPage(pic.get(), choice), 5) << choice;
    EXPECT_TRUE(ReadAll(pic.get()) == before);

    // Unknown commands are refused before the binding is looked at.
    PicHandle unbound{};
    ASSERT_EQ(Pic().PIC_CreateInstance(&unbound, 100), 0);
    EXPECT_EQ(Command(&unbound, 7, 0, nullptr), 5);
    // A known command with a good block gets as far as the binding and answers 8, so the 5 before
    // it came from an earlier check.
    EXPECT_EQ(Command(&unbound, 1, 2064, good.get()), 8);
    Pic().PIC_DisposeInstance(&unbound);
}

TEST(PicCommands, DevModeBlocksInBothLayouts) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    ASSERT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 1);

    // Mode 1 takes the record and refreshes the items.
    std::vector<BYTE> wide = DevModeOf(pic.get());
    reinterpret_cast<DEVMODEW*>(wide.data())->dmOrientation = DMORIENT_LANDSCAPE;
    CommandBlock<PicDevModeBlockW> refresh(wide, 1);
    ASSERT_EQ(Command(pic.get(), 1, sizeof(PicDevModeBlockW), refresh.get()), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 2);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(DevModeOf(pic.get()).data())->dmOrientation, DMORIENT_LANDSCAPE);

    // Any other mode takes the record only.
    std::vector<BYTE> ansi = AnsiDevModeOf(pic.get());
    reinterpret_cast<DEVMODEA*>(ansi.data())->dmOrientation = DMORIENT_PORTRAIT;
    CommandBlock<PicDevModeBlockA> takeOnly(ansi, 0);
    ASSERT_EQ(Command(pic.get(), 0, sizeof(PicDevModeBlockA), takeOnly.get()), 0);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(DevModeOf(pic.get()).data())->dmOrientation, DMORIENT_PORTRAIT);

    // The same portrait bytes once more, now with mode 1, so that item 7 is refreshed to 1 as
    // well.
    CommandBlock<PicDevModeBlockA> ansiRefresh(ansi, 1);
    ASSERT_EQ(Command(pic.get(), 3, sizeof(PicDevModeBlockA), ansiRefresh.get()), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 1);
}

// A record whose public part is shorter than the layout's: its private
// part follows at dmSize, and no byte past the declared ones is read (they
// end at a page without access), through the commands and the exports.
TEST(PicCommands, ShortPublicPartReadAsDeclared) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    // A DEVMODEW has 220 bytes, so the adjustment lies 372 - 220 = 152 bytes into the private
    // part. After a public part of 100 it is found at 252, after one of 80 at 232.
    constexpr size_t kAdjustment = 372;  // the first colour adjustment, in the whole wide record
    const struct {
        const char* name;
        bool ansi;
        WORD publicSize;
        bool command;
    } cases[] = {
        {"wide command", false, 100, true},
        {"wide export", false, 100, false},
        {"ANSI command", true, 80, true},
        {"ANSI export", true, 80, false},
    };
    short adjustment = 0;
    for (const auto& c : cases) {
        const std::vector<BYTE> whole = c.ansi ? AnsiDevModeOf(pic.get()) : DevModeOf(pic.get());
        const size_t layout = c.ansi ? sizeof(DEVMODEA) : sizeof(DEVMODEW);
        ASSERT_GT(whole.size(), layout);
        // Cuts the public part and moves the private one up behind it. In the wide case 100 bytes
        // remain of 220 and the 796 private ones follow, 896 in all.
        std::vector<BYTE> record(whole.begin(), whole.begin() + c.publicSize);
        record.insert(record.end(), whole.begin() + static_cast<std::ptrdiff_t>(layout), whole.end());
        // dmSize and dmOrientation start at 68 and 76 in the wide layout and at 36 and 44 in the
        // ANSI one, inside the 100 and 80 bytes kept, so both still belong to the shortened public
        // part.
        const size_t sizeAt = c.ansi ? offsetof(DEVMODEA, dmSize) : offsetof(DEVMODEW, dmSize);
        std::memcpy(record.data() + sizeAt, &c.publicSize, sizeof c.publicSize);
        const size_t orientationAt = c.ansi ? offsetof(DEVMODEA, dmOrientation) : offsetof(DEVMODEW, dmOrientation);
        // The adjustment before the step is 0, 3, 6 and 9 over the four rounds, so the orientation
        // goes landscape, portrait, landscape, portrait. Both values differ from the round before,
        // and a record that was not taken would show.
        const short orientation = adjustment % 2 == 0 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        std::memcpy(record.data() + orientationAt, &orientation, sizeof orientation);
        adjustment = static_cast<short>(adjustment + 3);
        std::memcpy(record.data() + c.publicSize + (kAdjustment - sizeof(DEVMODEW)), &adjustment, sizeof adjustment);
        int result = -1;
        if (c.command && c.ansi) {
            CommandBlock<PicDevModeBlockA> block(record, 1);
            result = Command(pic.get(), 0, sizeof(PicDevModeBlockA), block.get());
        } else if (c.command) {
            CommandBlock<PicDevModeBlockW> block(record, 1);
            result = Command(pic.get(), 1, sizeof(PicDevModeBlockW), block.get());
        } else {
            // The exports get the bare record with no head. One that assumed the full 1016 wide
            // bytes would run 120 past the end of the 896 and fault.
            GuardedBuffer guarded(record.size());
            std::memcpy(guarded.data(), record.data(), record.size());
            result = c.ansi ? Pic().PIC_SetDevMode(pic.get(), reinterpret_cast<DEVMODEA*>(guarded.data()))
                            : Pic().PIC_SetDevModeW(pic.get(), guarded.record());
        }
        ASSERT_EQ(result, 0) << c.name;
        const std::vector<BYTE> taken = DevModeOf(pic.get());
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(taken.data())->dmOrientation, orientation) << c.name;
        short takenAdjustment = 0;
        std::memcpy(&takenAdjustment, taken.data() + kAdjustment, sizeof takenAdjustment);
        EXPECT_EQ(takenAdjustment, adjustment) << c.name;
    }
}

TEST(PicCommands, StartPageMarkerAndItsClearing) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    const std::vector<BYTE> clear = DevModeOf(pic.get());
    ASSERT_EQ(StartPage(pic.get(), 3), 0);
    const std::vector<BYTE> marked = DevModeOf(pic.get());
    EXPECT_NE(marked, clear);
    ASSERT_EQ(StartPage(pic.get(), 1), 0);
    EXPECT_EQ(DevModeOf(pic.get()), clear);

    // Page 4 needs colour 4; the demo prints in colour.
    ASSERT_NE(DataOf(pic.get())->slots[SlotOf(8)].value, 4);
    EXPECT_EQ(StartPage(pic.get(), 4), 5);

    // Commands 3 and 4 take a marked record and clear the marker.
    CommandBlock<PicDevModeBlockW> block(marked, 0);
    ASSERT_EQ(Command(pic.get(), 4, sizeof(PicDevModeBlockW), block.get()), 0);
    EXPECT_EQ(DevModeOf(pic.get()), clear);
    // Command 1 takes the same bytes and leaves the marker in, so the clearing belongs to the
    // command and not to the record or to mode 0.
    CommandBlock<PicDevModeBlockW> taken(marked, 0);
    ASSERT_EQ(Command(pic.get(), 1, sizeof(PicDevModeBlockW), taken.get()), 0);
    EXPECT_EQ(DevModeOf(pic.get()), marked);
}

// ------------------------------------------------------------ callback tables

TEST(PicCallbacks, SlotsOfBothTables) {
    // 800 has bit 8 alone and 2400 adds 16. The eight slots below are filled in both; the two for
    // user papers need bit 16, and slot 32 stays empty.
    for (int version : {800, kCallbackLevels}) {
        Bound pic(Demo(), version);
        ASSERT_EQ(pic.result(), 0);
        const PicCallbackTable& table = WideTable(pic);
        for (size_t slot : {PIC_SLOT_GETTEXT, PIC_SLOT_GETMEDIADETAILS, PIC_SLOT_SHOWSETTINGSPAGE, PIC_SLOT_SETITEM,
                            PIC_SLOT_SETVALUE, PIC_SLOT_GETVALUE, PIC_SLOT_GETRANGE, PIC_SLOT_QUERY})
            EXPECT_NE(PicCallbackAt<void*>(table, slot), nullptr) << slot;
        const bool papers = version == kCallbackLevels;
        EXPECT_EQ(PicCallbackAt<void*>(table, PIC_SLOT_ADDUSERPAPER) != nullptr, papers);
        EXPECT_EQ(PicCallbackAt<void*>(table, PIC_SLOT_DELETEUSERPAPER) != nullptr, papers);
        EXPECT_EQ(PicCallbackAt<void*>(table, 32), nullptr);
    }
}

TEST(PicCallbacks, ValuesAndRangesThroughTheTables) {
    Bound pic(Demo(), kCallbackLevels);
    ASSERT_EQ(pic.result(), 0);
    const PicCallbackTable& wide = WideTable(pic);
    PicPrinterInfoA infoA{};
    const std::wstring printer = Demo();
    const std::string name(printer.begin(), printer.end());
    // A second binding to the same printer, for the ANSI record. The wide table from the first one
    // goes on being used below, so it has to outlive this call.
    ASSERT_EQ(Pic().PIC_PrinterSpecifies(pic.get(), &infoA, name.c_str()), 0);
    const PicCallbackTable* ansi = nullptr;
    std::memcpy(&ansi, infoA.head + 32, sizeof ansi);
    ASSERT_NE(ansi, nullptr);
    void* context = wide.instance;

    const auto setValue = PicCallbackAt<PicCallbacksW::SetValue>(wide, PIC_SLOT_SETVALUE);
    const auto getValue = PicCallbackAt<PicCallbacksW::GetValue>(wide, PIC_SLOT_GETVALUE);
    const auto getValueA = PicCallbackAt<PicCallbacksA::GetValue>(*ansi, PIC_SLOT_GETVALUE);
    PicItemValueA request{};
    request.value = kA4;
    // The tables number the paper 5, while the record calls it item 2. The value goes in as a
    // PicItemValueA through the wide table too.
    ASSERT_EQ(setValue(5, &request, context), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(2)].value, kA4);
    GuardedBuffer wideOut(sizeof(PicItemValueW)), ansiOut(sizeof(PicItemValueA));
    ASSERT_EQ(getValue(5, reinterpret_cast<PicItemValueW*>(wideOut.data()), context), 0);
    EXPECT_EQ(reinterpret_cast<PicItemValueW*>(wideOut.data())->value, kA4);
    EXPECT_EQ(std::vector<BYTE>(wideOut.data() + 40, wideOut.data() + 60), std::vector<BYTE>(20));
    ASSERT_EQ(getValueA(5, reinterpret_cast<PicItemValueA*>(ansiOut.data()), context), 0);
    EXPECT_EQ(reinterpret_cast<PicItemValueA*>(ansiOut.data())->value, kA4);

    // A value the list refuses changes nothing.
    const Readback before = ReadAll(pic.get());
    request.value = 12345;
    EXPECT_EQ(setValue(5, &request, context), 5);
    EXPECT_TRUE(ReadAll(pic.get()) == before);

    // The option of id 190 is switched directly.
    PicItemValueW option{};
    for (int value : {2, 1}) {
        request.value = value;
        ASSERT_EQ(setValue(190, &request, context), 0);
        ASSERT_EQ(getValue(190, &option, context), 0);
        EXPECT_EQ(option.value, value);
    }
    request.value = -1;
    EXPECT_EQ(setValue(190, &request, context), 0);
    request.value = 3;
    EXPECT_EQ(setValue(190, &request, context), 5);
    // The request still holds 3 here; getValue, which takes no value from the caller, refuses the
    // same ids, so the id alone is reason enough.
    for (int id : {0, 15, 49, 191}) {
        EXPECT_EQ(setValue(id, &request, context), 5) << id;
        EXPECT_EQ(getValue(id, &option, context), 5) << id;
    }
    EXPECT_EQ(setValue(5, nullptr, context), 5);
    EXPECT_EQ(getValue(5, nullptr, context), 5);

    // Ranges: the first 28 bytes of each entry, zero after them in the wide
    // form; a new call for the same id replaces the array.
    const auto getRange = PicCallbackAt<PicCallbacksW::GetRange>(wide, PIC_SLOT_GETRANGE);
    const auto getRangeA = PicCallbackAt<PicCallbacksA::GetRange>(*ansi, PIC_SLOT_GETRANGE);
    PicListHeaderW header{};
    PicListEntryW* entries = nullptr;
    ASSERT_EQ(getRange(5, &header, &entries, context), 0);
    ASSERT_GT(header.count, 0);
    ASSERT_NE(entries, nullptr);
    bool a4 = false;
    for (int i = 0; i < header.count; ++i) {
        a4 = a4 || entries[i].value == static_cast<DWORD>(kA4);
        EXPECT_EQ(std::memcmp(entries[i].reserved + 4, std::vector<BYTE>(20).data(), 20), 0);
    }
    EXPECT_TRUE(a4);
    PicListHeaderA headerA{};
    PicListEntryA* entriesA = nullptr;
    ASSERT_EQ(getRangeA(5, &headerA, &entriesA, context), 0);
    ASSERT_EQ(headerA.count, header.count);
    // The wide array is still readable after the ANSI call for the same id, so the two can be
    // compared entry by entry; the 28 bytes are the part that both forms share.
    for (int i = 0; i < header.count; ++i) EXPECT_EQ(std::memcmp(&entriesA[i], &entries[i], 28), 0) << i;
    // An id the range operation does not serve is refused before the
    // caller's outputs are touched.
    PicListEntryW* const earlier = entries;
    EXPECT_EQ(getRange(190, &header, &entries, context), 5);
    EXPECT_EQ(entries, earlier);
    EXPECT_EQ(getRange(5, nullptr, &entries, context), 5);
}

TEST(PicCallbacks, QueriesTextsAndMediaDetails) {
    Bound pic(Demo(), kCallbackLevels + 200);
    ASSERT_EQ(pic.result(), 0);
    const PicCallbackTable& table = WideTable(pic);
    void* context = table.instance;
    const auto query = PicCallbackAt<PicCallbacksW::Query>(table, PIC_SLOT_QUERY);
    struct Case {
        int kind, id, reserved, size;
        int result, answer;
    };
    // -7 is what answer holds before the call. A nonzero reserved, a size other than 4 or the
    // unknown kind 3 is refused and leaves it there, while the ids 50, 190 and 99 are refused with
    // the answer 2 written.
    const Case cases[] = {
        {1, 9, 0, 4, 0, 2},   // item 11 under the extended colour management
        {1, 5, 0, 4, 0, 1},   // paper
        {1, 50, 0, 4, 5, 2},  // advanced black and white
        {1, 190, 0, 4, 5, 2}, {1, 99, 0, 4, 5, 2}, {2, 3, 0, 4, 0, 1}, {2, 4, 0, 4, 0, 2},
        {1, 5, 1, 4, 5, -7},  {1, 5, 0, 8, 5, -7}, {3, 5, 0, 4, 11, -7},
    };
    for (const Case& c : cases) {
        int answer = -7;
        EXPECT_EQ(query(c.kind, c.id, c.reserved, 0, c.size, &answer, context), c.result) << c.kind << "/" << c.id;
        EXPECT_EQ(answer, c.answer) << c.kind << "/" << c.id;
    }
    EXPECT_EQ(query(1, 5, 0, 0, 4, nullptr, context), 5);

    const auto getText = PicCallbackAt<PicCallbacksW::GetText>(table, PIC_SLOT_GETTEXT);
    PicCallbackText* text = nullptr;
    for (auto [kind, value] : {std::pair{7, 1}, {0, 1}, {1, 2}, {1001, 0}, {6, 3}})
        EXPECT_EQ(getText(&text, context, kind, value), 5) << kind << "/" << value;
    EXPECT_EQ(getText(nullptr, context, 6, 1), 5);
    EXPECT_EQ(getText(&text, nullptr, 6, 1), 5);

    const auto media = PicCallbackAt<PicCallbacksW::GetMediaDetails>(table, PIC_SLOT_GETMEDIADETAILS);
    // The list starts as its own address, a handy value that is not null, and the count as -1, so
    // outputs that were cleared can be told from outputs left alone.
    void* list = &list;
    int count = -1;
    // 13 comes with both outputs cleared; a wrong or missing argument gives 5 instead.
    EXPECT_EQ(media(&list, &count, context, 1, 1), 13);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(media(&list, &count, context, 2, 1), 5);
    EXPECT_EQ(media(nullptr, &count, context, 1, 1), 5);

    const auto page = PicCallbackAt<PicCallbacksW::ShowSettingsPage>(table, PIC_SLOT_SHOWSETTINGSPAGE);
    PicSettingsPageRequest request{};
    // A call without one of its arguments is refused at once, so no page opens and no ModalDriver
    // is needed.
    EXPECT_EQ(page(nullptr, context), 5);
    EXPECT_EQ(page(&request, nullptr), 5);
    const auto setItem = PicCallbackAt<PicCallbacksW::SetItem>(table, PIC_SLOT_SETITEM);
    PicItemValueA value{};
    EXPECT_EQ(setItem(context, 2, &value), 5);
    EXPECT_EQ(setItem(context, 1, nullptr), 5);
}

TEST(PicCallbacks, UserPaperAddedAndDeletedThroughTheTable) {
    Bound pic(Demo(), kCallbackLevels);
    ASSERT_EQ(pic.result(), 0);
    const PicCallbackTable& table = WideTable(pic);
    void* context = table.instance;
    const auto add = PicCallbackAt<PicCallbacksW::AddUserPaper>(table, PIC_SLOT_ADDUSERPAPER);
    const auto remove = PicCallbackAt<PicCallbacksW::DeleteUserPaper>(table, PIC_SLOT_DELETEUSERPAPER);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);

    auto range = RangeOf(pic.get());
    const PicListEntryW* user = nullptr;
    // 256 is the user-defined size; its entry carries the limits for a paper of one's own.
    for (int i = 0; i < range->paper.header.count; ++i)
        if (range->paper.entries[i].value == 256u) user = &range->paper.entries[i];
    ASSERT_NE(user, nullptr);
    // Length first, then width. The middle of each range is valid whatever limits the model gives,
    // and tooLong breaks the length alone by one unit.
    const int size[2] = {(user->minimumLength + user->maximumLength) / 2,
                         (user->minimumWidth + user->maximumWidth) / 2};
    const int tooLong[2] = {user->maximumLength + 1, size[1]};

    const Readback before = ReadAll(pic.get());
    int id = -1;
    // Each call spoils one argument: an empty name, a name of 25 characters, a length over the
    // limit, a null name, and last an id that was not added. The id still at -1 shows that a
    // refused add writes nothing there.
    EXPECT_EQ(add(context, L"", size, &id, 0), 5);
    EXPECT_EQ(add(context, L"Twenty-five characters xx", size, &id, 0), 5);
    EXPECT_EQ(add(context, L"Table paper", tooLong, &id, 0), 5);
    EXPECT_EQ(add(context, nullptr, size, &id, 0), 5);
    EXPECT_EQ(remove(context, 700), 5);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(ReadAll(pic.get()) == before);

    ASSERT_EQ(add(context, L"Table paper", size, &id, 0), 0);
    ASSERT_GE(id, 768);
    wchar_t text[256] = {};
    ASSERT_EQ(Pic().PIC_GetStringW(pic.get(), text, 2, id), 0);
    EXPECT_STREQ(text, L"Table paper");
    // A second instance reads the paper from the user file.
    {
        Bound other(Demo(), kCallbackLevels);
        ASSERT_EQ(other.result(), 0);
        EXPECT_EQ(Pic().PIC_GetStringW(other.get(), text, 2, id), 0);
    }
    // This call differs twice from the one that worked: the name is now in use and there is no
    // place for the id. The answer is 18, not the 5 of a bad argument.
    EXPECT_EQ(add(context, L"Table paper", size, nullptr, 0), 18);

    // The paper outlives the instance in the user file, so the test has to delete it, or the next
    // run would meet its name again.
    ASSERT_EQ(remove(context, id), 0);
    EXPECT_EQ(remove(context, id), 5);
    // A fresh instance must not find the paper, so the deletion reached the file and not just this
    // instance.
    Bound after(Demo(), kCallbackLevels);
    ASSERT_EQ(after.result(), 0);
    EXPECT_NE(Pic().PIC_GetStringW(after.get(), text, 2, id), 0);
}
