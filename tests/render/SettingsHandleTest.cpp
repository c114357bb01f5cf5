// The settings handle: what CreateDorlanInfo keeps of a request, the record
// types of CreateStruct and DestroyStruct, the context's error word and the
// release of every block.
#include <gtest/gtest.h>

#include <cstring>

#include "RenderSupport.h"
#include "driverentry/StatusLink.h"
#include "settings/Data.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// The first name is 300 characters, past the limit of 259, while "second" fits and keeps its 6.
// The two values come from RequestParts (0x1234) and PartsFor (0x5678). The options are zero and
// duplex is not on, so only the own-record flag is set.
TEST(SettingsHandle, KeepsTheRequest) {
    NoLeak noLeak;
    RequestParts parts = PartsFor(DemoPrinter());
    parts.firstName = std::wstring(300, L'n');
    Handle handle(DemoPrinter(), parts);
    ASSERT_NE(handle.get(), nullptr);
    const DorlanRecord* record = handle.record();
    EXPECT_NE(handle.get()->printer, nullptr);
    EXPECT_EQ(handle.get()->unknown24, 0u);
    EXPECT_EQ(handle.get()->unknown32, 0u);
    EXPECT_NE(record->settings, nullptr);
    EXPECT_EQ(record->flags, dorlan_flag::kOwnRecord);
    EXPECT_EQ(record->firstNameLength, 259u) << "names are cut to 259 characters";
    EXPECT_EQ(std::wstring(record->firstName), std::wstring(259, L'n'));
    EXPECT_EQ(record->secondNameLength, 6u);
    EXPECT_STREQ(record->secondName, L"second");
    EXPECT_EQ(record->requestValue, 0x1234u);
    EXPECT_EQ(record->optionsValue, 0x5678u);
    EXPECT_EQ(record->color, static_cast<DWORD>(DMCOLOR_COLOR));
    EXPECT_EQ(record->profileId, kNoProfileId);
    EXPECT_EQ(record->unknown96, 0u);
    EXPECT_EQ(record->unknown100, 0u);
    EXPECT_EQ(handle.context()->error, kRenderNoError);
}

// The printer's stored status reply gives the handle a copy of its "SB"
// field: in a binary reply its bytes after "SB:", in a text reply its
// text; a zero follows in a block one byte longer. Another field or no
// "SB" field gives none.
TEST(SettingsHandle, StatusFieldOfTheStoredReply) {
    const std::wstring& printer = PrinterOf(kRender);
    Settings s = SettingsFor(kRender);
    // Gone however the test ends: the other tests' printer has no reply.
    struct Removal {
        CData* data;
        // s is declared before this object and so destroyed after it, which keeps data valid here.
        // An ASSERT that leaves the test early still runs this.
        ~Removal() { data->RegDeleteValue(nullptr, nullptr, kRegVqStatus, kViewBoth); }
    } removal{s.data.get()};
    // A binary reply is a header line, the length of the fields in two bytes with the low byte
    // first, then the fields. The first case has 12 field bytes, so 12 and 0 follow the header.
    auto binary = [](std::vector<BYTE> fields) {
        std::string reply = "@BDC ST2\r\n";
        std::vector<BYTE> out(reply.begin(), reply.end());
        out.push_back(static_cast<BYTE>(fields.size()));
        out.push_back(static_cast<BYTE>(fields.size() >> 8));
        out.insert(out.end(), fields.begin(), fields.end());
        return out;
    };
    // A text reply has another header line and no length; its fields are name, colon, text and
    // semicolon.
    auto text = [](const std::string& fields) {
        const std::string reply = "@BDC ST\r\n" + fields;
        return std::vector<BYTE>(reply.begin(), reply.end());
    };
    // Each binary field is a number, a count and that many bytes. The first case reads as 1 with
    // one byte, 31 with "zz" and 18 with "abc". The last case stops before field 18, so it expects
    // no copy.
    const struct {
        const char* name;
        std::vector<BYTE> reply;
        const char* copy;  // null: none
    } cases[] = {
        {"binary", binary({1, 1, 4, 31, 2, 'z', 'z', 18, 3, 'a', 'b', 'c'}), "SB:abc"},
        {"text", text("ST:04;CS:zz;SB:xyz;"), "xyz"},
        {"without the field", binary({1, 1, 4, 31, 2, 'z', 'z'}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the handle is made, because CreateDorlanInfo is what takes the copy. Each
        // round overwrites the reply of the round before.
        ASSERT_TRUE(SetPrinterItem(s.data.get(), kRegVqStatus, REG_BINARY, c.reply.data(), static_cast<DWORD>(c.reply.size())));
        NoLeak noLeak;
        Handle handle(printer, PartsFor(printer));
        ASSERT_NE(handle.get(), nullptr);
        const DorlanRecord* record = handle.record();
        if (c.copy == nullptr) {
            EXPECT_EQ(record->status, nullptr);
            EXPECT_EQ(record->statusLength, 0u);
            continue;
        }
        const size_t length = std::strlen(c.copy);
        ASSERT_NE(record->status, nullptr);
        EXPECT_EQ(record->statusLength, length);
        // GlobalHandle finds the block from its pointer, so the size checked is that of the
        // allocation itself: 7 bytes for "SB:abc", 4 for "xyz".
        EXPECT_EQ(GlobalSize(GlobalHandle(record->status)), length + 1);
        // Comparing length + 1 characters takes in the closing zero, which statusLength does not
        // count.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->status), length + 1), std::string(c.copy, length + 1));
    }
}

// A model with information flag 0x200000, alone or among others, keeps the
// context flags of every fill in its value 259; the demo's render model,
// without it, leaves the value alone.
TEST(SettingsHandle, ContextFlagsKeptInValue259) {
    // The first two models must end with the context's flags. The render model must still hold the
    // 0x11 stored before the handle was made.
    const struct {
        const wchar_t* model;
        DWORD kept;
    } cases[] = {{L"QZDEMO-brs-info.CFG", 0x00120000}, {L"QZDEMO-preprint.CFG", 0x00120000}, {kRender, 0x11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        const std::wstring& printer = PrinterOf(c.model);
        Settings s = SettingsFor(c.model);
        // A starting value unlike the context's flags tells a value left alone from one written,
        // and clears what an earlier round or test stored.
        ASSERT_EQ(s->SetBrsInfo(0x11), 1);
        NoLeak noLeak;
        Handle handle(printer, PartsFor(printer));
        ASSERT_NE(handle.get(), nullptr);
        // Set by hand between creating the handle and making the record, since it is the fill
        // inside Make that passes the flags on.
        handle.context()->flags = 0x00120000;
        ASSERT_NE(handle.Make<RenderModelRecord>(kStructModel), nullptr);
        DWORD value = 0;
        // Read through s, not through the handle's own settings object, so the value must have
        // reached what the two share.
        EXPECT_TRUE(s->GetBrsInfo(&value));
        EXPECT_EQ(value, c.kept);
    }
}

// Handle passes both names each time, so this request is built by hand with its name and options
// pointers left null. Absent names must give null pointers and zero lengths, not empty strings.
TEST(SettingsHandle, WithoutNamesOrOptions) {
    NoLeak noLeak;
    RequestParts parts = PartsFor(DemoPrinter());
    parts.withOptions = false;
    DorlanRequest request{};
    request.devMode = reinterpret_cast<const DEVMODEW*>(parts.record.data());
    request.printerName = DemoPrinter();
    DorlanInfo* info = CreateDorlanInfo(&request);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->record->firstName, nullptr);
    EXPECT_EQ(info->record->firstNameLength, 0u);
    EXPECT_EQ(info->record->secondName, nullptr);
    EXPECT_EQ(info->record->optionsValue, 0u);
    EXPECT_EQ(DestroyDorlanInfo(info), 1);
}

// The record flags the duplex state and the options give.
TEST(SettingsHandle, RecordFlags) {
    struct Case {
        bool duplex;
        DWORD options;
        DWORD flags;
    };
    // Options 0x01 and 0x04 count only with duplex on: 0x01 turns the duplex flag 0x4 into 0x2,
    // and 0x04 adds 0x8 to it. Options 0x20 and 0x80 together give 0x10 and 0x80, while 0x100,
    // 0x200 and 0x400 keep their values. The last row holds options that give no flag.
    const Case cases[] = {
        {false, 0, 0x1},
        {false, 0x01 | 0x04, 0x1},
        {true, 0, 0x1 | 0x4},
        {true, 0x01, 0x1 | 0x2},
        {true, 0x04, 0x1 | 0x4 | 0x8},
        {false, 0x20 | 0x80, 0x1 | 0x10 | 0x80},
        {false, 0x100 | 0x200 | 0x400, 0x1 | 0x100 | 0x200 | 0x400},
        {false, 0x02 | 0x08 | 0x40 | 0x800, 0x1},
    };
    NoLeak noLeak;
    const std::wstring printer = PrinterOf(kDuplex);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duplex " << c.duplex << ", options 0x" << std::hex << c.options);
        RequestParts parts = PartsFor(printer);
        if (c.duplex) {
            PokeAt<short>(parts.record, offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL);
            // Duplex is set both in the standard field and in bit 0x80 of this private DWORD. The
            // bit is ORed in so that the other bits there stay as they were.
            PokeAt<DWORD>(parts.record, 896, PeekAt<DWORD>(parts.record, 896) | 0x80);
        }
        parts.options.flags = c.options;
        Handle handle(printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        // Checks the setup first: if the record did not read as duplex the way the case says, the
        // flags compared next would prove nothing.
        ASSERT_EQ(handle.record()->settings->IsDuplexOn() != 0, c.duplex);
        EXPECT_EQ(handle.record()->flags, c.flags);
    }
}

// Each refusal must give null and also free whatever was allocated before it was noticed, which
// noLeak checks at the end. The requests carry no names or options, so only the record and the
// printer vary.
TEST(SettingsHandle, Refused) {
    NoLeak noLeak;
    std::vector<BYTE> record = OwnRecord(DemoPrinter());
    auto request = [&](const void* devMode, const wchar_t* printer) {
        DorlanRequest r{};
        r.devMode = static_cast<const DEVMODEW*>(devMode);
        r.printerName = printer;
        return r;
    };
    EXPECT_EQ(CreateDorlanInfo(nullptr), nullptr);
    DorlanRequest r = request(record.data(), nullptr);
    EXPECT_EQ(CreateDorlanInfo(&r), nullptr);
    r = request(record.data(), L"QZ no such printer");
    EXPECT_EQ(CreateDorlanInfo(&r), nullptr);
    r = request(nullptr, DemoPrinter());
    EXPECT_EQ(CreateDorlanInfo(&r), nullptr);
    // A record whose size leaves out the fields every DEVMODE has, at the
    // end of readable memory.
    constexpr size_t kShort = offsetof(DEVMODEW, dmFields);
    // dmFields starts at byte 72, after the 64-byte device name and four WORDs. The buffer ends
    // there, so reading dmFields or anything later would fault instead of passing unseen.
    GuardedBuffer shortRecord(kShort, 0);
    PokeAt<WORD>(record, offsetof(DEVMODEW, dmSize), static_cast<WORD>(kShort));
    // With no driver extra the sizes name 72 bytes in total, which matches the buffer.
    PokeAt<WORD>(record, offsetof(DEVMODEW, dmDriverExtra), 0);
    std::memcpy(shortRecord.data(), record.data(), kShort);
    r = request(shortRecord.data(), DemoPrinter());
    EXPECT_EQ(CreateDorlanInfo(&r), nullptr);
    // A record of the driver that claims more than it has: only the bytes
    // its sizes name are read, and the handle still comes.
    record = OwnRecord(DemoPrinter());
    // The buffer ends exactly at kDevModeSize, so one byte read beyond it faults.
    GuardedBuffer exact(kDevModeSize, 0);
    std::memcpy(exact.data(), record.data(), kDevModeSize);
    r = request(exact.data(), DemoPrinter());
    DorlanInfo* info = CreateDorlanInfo(&r);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(DestroyDorlanInfo(info), 1);
    // Null counts as released: the answer is 1, the same as for a real handle.
    EXPECT_EQ(DestroyDorlanInfo(nullptr), 1);
}

TEST(SettingsHandle, UnknownTypes) {
    NoLeak noLeak;
    Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
    ASSERT_NE(handle.get(), nullptr);
    for (int type : {3, 5, -1, 11, 19, 21}) {
        EXPECT_EQ(CreateStruct(type, handle.get(), nullptr, 0), 0) << type;
        // The info itself is passed as the record. An unknown type must not touch or free it,
        // because the next rounds and the Handle's destructor still use it.
        EXPECT_EQ(DestroyStruct(type, handle.get(), handle.get()), 0) << type;
    }
    EXPECT_EQ(handle.context()->error, kRenderNoError) << "unknown types leave the error word";
    // Without an info there is no context to hold an error, so the 0 returned is the only sign.
    EXPECT_EQ(CreateStruct(kStructJob, nullptr, nullptr, 0), 0);
}

TEST(SettingsHandle, NullRecordsToDestroy) {
    NoLeak noLeak;
    for (int type : {kStructModel, kStructJob, kStructFileList}) {
        // A new handle for each type, because the error word stays once set and an earlier type's
        // error would satisfy the check for the next.
        Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
        ASSERT_NE(handle.get(), nullptr);
        EXPECT_EQ(DestroyStruct(type, nullptr, handle.get()), 0);
        EXPECT_EQ(handle.context()->error, kRenderBadArgument) << type;
    }
    Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
    // Unlike the three record types above, a null module path is not an error and leaves the error
    // word clear.
    EXPECT_EQ(DestroyStruct(kStructModulePath, nullptr, handle.get()), 0);
    EXPECT_EQ(handle.context()->error, kRenderNoError);
}

// Type 10 packs the two signed header values, sign-extended.
TEST(SettingsHandle, ModelValues) {
    NoLeak noLeak;
    Handle plain(DemoPrinter(), PartsFor(DemoPrinter()));
    // The demo printer's model gives 0 here. The result is a number, not a pointer, so there is no
    // record to hand back and null is passed to DestroyStruct.
    EXPECT_EQ(CreateStruct(kStructModelValues, plain.get(), nullptr, 0), 0);
    EXPECT_EQ(DestroyStruct(kStructModelValues, nullptr, plain.get()), 0);
    const std::wstring printer = PrinterOf(kRender);
    Handle render(printer, PartsFor(printer));
    // The low 16 bits hold 5 and the rest holds -2: -2 * 65536 + 5 is -131067. The sign must fill
    // the upper 32 bits too, or the value would read 0x00000000FFFE0005.
    EXPECT_EQ(static_cast<ULONGLONG>(CreateStruct(kStructModelValues, render.get(), nullptr, 0)),
              0xFFFFFFFFFFFE0005ull);
}

TEST(SettingsHandle, ModulePath) {
    NoLeak noLeak;
    for (bool alternative : {false, true}) {
        RequestParts parts = PartsFor(DemoPrinter());
        // Bit 0x20 of this private DWORD selects the other module name.
        if (alternative) PokeAt<DWORD>(parts.record, 436, 0x20);
        Handle handle(DemoPrinter(), parts);
        ASSERT_NE(handle.get(), nullptr);
        auto* path = reinterpret_cast<wchar_t*>(static_cast<LONG_PTR>(
            CreateStruct(kStructModulePath, handle.get(), nullptr, 0)));
        ASSERT_NE(path, nullptr);
        // The length is bounded by the size of the block in characters, so a path without a
        // closing zero is not read past its end.
        const std::wstring text(path, wcsnlen(path, kRenderPathBytes / sizeof(wchar_t)));
        const std::wstring name = alternative ? L"\\QZOUTT64.DLL" : L"\\QZOUT64.DLL";
        // Asserted before the subtraction below, which would wrap round for a shorter path. It
        // also requires a folder in front of the name.
        ASSERT_GT(text.size(), name.size());
        EXPECT_EQ(text.substr(text.size() - name.size()), name);
        EXPECT_EQ(DestroyStruct(kStructModulePath, path, handle.get()), 0) << "0: the memory was released";
    }
}

// The records are made, filled and released through the context; after
// one failed allocation every later record of the handle fails too.
TEST(SettingsHandle, MemoryExhausted) {
    const std::wstring printer = PrinterOf(kRender);
    for (int type : {kStructModel, kStructJob, kStructFileList}) {
        // Count the blocks a whole record takes, then fail each one in turn.
        LONG blocks = 0;
        {
            NoLeak noLeak;
            Handle handle(printer, PartsFor(printer));
            // Taken once the handle exists, so that its own blocks stay out of the count.
            const LONG before = RenderBlocksLive();
            void* made = handle.Make<void>(type);
            ASSERT_NE(made, nullptr);
            blocks = RenderBlocksLive() - before;
        }
        // With a count of 0 the loop below would not run and the test would pass without checking
        // anything.
        ASSERT_GT(blocks, 0);
        for (LONG nth = 1; nth <= blocks; ++nth) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", block " << nth << " of " << blocks);
            NoLeak noLeak;
            Handle handle(printer, PartsFor(printer));
            // Armed only after the handle is made, so nth counts from the record's first block.
            // With three blocks the rounds fail the first, the second and the third.
            FailRenderAllocation(nth);
            void* made = handle.Make<void>(type);
            // Disarmed before the later calls, so that they fail because of the error word and not
            // through another forced failure. If a record did come back, the handle still releases
            // it, and noLeak checks that a set error word does not stop the release.
            FailRenderAllocation(0);
            // A block of the fill may fail without failing the record (it
            // is optional and left null); the error word tells either way.
            (void)made;
            EXPECT_EQ(handle.context()->error, kRenderNoMemory);
            for (int later : {kStructModel, kStructJob, kStructFileList})
                EXPECT_EQ(CreateStruct(later, handle.get(), nullptr, 0), 0) << "the error word stays";
            EXPECT_EQ(handle.context()->error, kRenderNoMemory);
        }
    }
}

// A record that another interface built (flag 0x01 clear) asking for the
// colour override is filled from a substitute; its own object and DEVMODE
// stay as they were.
TEST(SettingsHandle, SubstituteSettings) {
    NoLeak noLeak;
    RequestParts parts = PartsFor(DemoPrinter());
    // The record starts as monochrome, so that a colour override shows up wherever it is applied.
    PokeAt<short>(parts.record, offsetof(DEVMODEW, dmColor), DMCOLOR_MONOCHROME);
    Handle handle(DemoPrinter(), parts);
    ASSERT_NE(handle.get(), nullptr);
    DorlanRecord* record = handle.record();
    CData* own = record->settings;
    // A copy of the bytes, not a pointer, so that a change made in place by the fill would show in
    // the comparison below.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(own->GetWholeDevMode()),
                                   reinterpret_cast<BYTE*>(own->GetWholeDevMode()) + kDevModeSize);
    // Clearing the own-record flag is what sends the fill to a substitute; the override flag alone
    // would change the object itself, as the second half shows.
    record->flags = (record->flags & ~dorlan_flag::kOwnRecord) | dorlan_flag::kColorOverride;
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(record->settings, own);
    EXPECT_EQ(std::memcmp(own->GetWholeDevMode(), before.data(), kDevModeSize), 0);
    // Both fields serve only while the substitute is in use and must be null again once the record
    // is made. The settings pointer checked above must be back as well.
    EXPECT_EQ(handle.context()->setAside, nullptr);
    EXPECT_EQ(handle.context()->devModeCopy, nullptr);
    EXPECT_EQ(job->colorKind, 0u) << "the set-aside object is monochrome";
    EXPECT_NE(job->jobFlags & 0x40000, 0u);
    // In place on the handle's own record: the override changes the object.
    record->flags |= dorlan_flag::kOwnRecord;
    // The override flag is still set from above, so only the own-record flag differs from the
    // first fill. Both job records stay with the handle until it goes.
    auto* own2 = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(own2, nullptr);
    EXPECT_EQ(own2->colorKind, 7u);
    // The same object that came through the first fill unchanged now reads as colour. The
    // qualified name calls CDevMode's own GetColor, whatever CData declares.
    EXPECT_EQ(own->CDevMode::GetColor(), DMCOLOR_COLOR);
}

// Option 0x10 makes the job record of a monochrome record.
TEST(SettingsHandle, MonochromeOption) {
    // Both handles start in colour, as PartsFor sets it. One gets the option and the other is made
    // monochrome through its settings object, and the two job records must then agree.
    NoLeak noLeak;
    RequestParts optioned = PartsFor(DemoPrinter());
    optioned.options.flags = dorlan_option::kMonochrome;
    RequestParts mono = PartsFor(DemoPrinter());
    Handle a(DemoPrinter(), optioned);
    ASSERT_NE(a.get(), nullptr);
    Handle b(DemoPrinter(), mono);
    ASSERT_NE(b.get(), nullptr);
    // These calls come before Make because the job record is filled from the settings at that
    // moment; later changes would not reach it.
    b.record()->settings->SetColorCorrection(0);
    b.record()->settings->SetCmModeFive();
    b.record()->settings->SetColorMode(0);
    auto* ja = a.Make<RenderJobRecord>(kStructJob);
    auto* jb = b.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(ja, nullptr);
    ASSERT_NE(jb, nullptr);
    // The record's colour follows the option too, although the DEVMODE passed in said colour.
    EXPECT_EQ(a.record()->color, static_cast<DWORD>(DMCOLOR_MONOCHROME));
    EXPECT_EQ(ja->jobFlags, jb->jobFlags);
    EXPECT_EQ(ja->printFlags, jb->printFlags);
    EXPECT_EQ(ja->printModeValueA, jb->printModeValueA);
    EXPECT_EQ(ja->printModeValueB, jb->printModeValueB);
}

// The builder's kinds and the exports' types are two numberings.
TEST(RenderBuilder, KindsOfTypes) {
    EXPECT_EQ(RenderKindOfType(kStructModel), kRenderKindModel);
    EXPECT_EQ(RenderKindOfType(kStructJob), kRenderKindJob);
    EXPECT_EQ(RenderKindOfType(kStructFileList), kRenderKindFileList);
    // Model values and the module path are types of CreateStruct but not records of the builder,
    // so they have no kind. The int casts give the braced list a single element type, which the
    // loop needs.
    for (int type : {int{kStructModelValues}, int{kStructModulePath}, 3, -1}) EXPECT_EQ(RenderKindOfType(type), -1);
    RenderStructContext context{};
    EXPECT_EQ(AllocRenderStruct(&context, 3, nullptr), nullptr);
    EXPECT_EQ(context.error, kRenderBadArgument);
    // The context is cleared between the checks, since a leftover error would make the next one
    // pass or fail for the wrong reason.
    context = {};
    EXPECT_EQ(FillRenderStruct(&context, kRenderKindJob, nullptr, nullptr), 0);
    EXPECT_EQ(context.error, kRenderBadArgument);
    context = {};
    EXPECT_EQ(FreeRenderStruct(&context, kRenderKindModel, nullptr), 0);
    EXPECT_EQ(context.error, kRenderBadArgument);
    context = {};
    // A size of 0 gives null without an error, so a null result alone does not mean that memory
    // ran out; the error word decides.
    EXPECT_EQ(RenderAlloc(&context, 0), nullptr);
    EXPECT_EQ(context.error, kRenderNoError);
    context.error = kRenderBadArgument;
    EXPECT_EQ(RenderAlloc(&context, 16), nullptr) << "nothing once the error word is set";
}

// Versions outside their ranges refuse the record; sub-block versions
// other than theirs leave the block out.
TEST(RenderBuilder, Versions) {
    NoLeak noLeak;
    // These values lie on either side of the accepted job versions; 10, used further down, is
    // accepted. The context is new each round, so the error seen belongs to this version.
    for (WORD version : {0, 11}) {
        RenderStructContext context{};
        context.jobVersion = version;
        EXPECT_EQ(AllocJobRecord(&context), nullptr);
        EXPECT_EQ(context.error, kRenderBadArgument) << version;
    }
    for (WORD version : {0, 4}) {
        RenderStructContext context{};
        context.modelVersion = version;
        EXPECT_EQ(AllocModelRecord(&context), nullptr);
        EXPECT_EQ(context.error, kRenderBadArgument) << version;
    }
    struct Case {
        WORD page, duplex, name, area, ink;
        bool made;
    };
    // The duplex block accepts versions 1 and 2, as the first two cases show. In the third case
    // all five versions are refused, and the job record must still come, with those pointers null.
    for (const Case& c : {Case{1, 1, 1, 1, 1, true}, Case{1, 2, 1, 1, 1, true}, Case{2, 3, 2, 2, 2, false}}) {
        RenderStructContext context{};
        context.jobVersion = 10;
        context.pageVersion = c.page;
        context.duplexVersion = c.duplex;
        context.nameVersion = c.name;
        context.areaVersion = c.area;
        context.inkVersion = c.ink;
        RenderJobRecord* job = AllocJobRecord(&context);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->page != nullptr, c.made);
        EXPECT_EQ(job->duplex != nullptr, c.made);
        EXPECT_EQ(job->names != nullptr, c.made);
        EXPECT_EQ(job->area != nullptr, c.made);
        EXPECT_EQ(job->ink != nullptr, c.made);
        // The status and module path blocks depend on none of these versions, so they are present
        // even when the other five are left out.
        EXPECT_NE(job->status, nullptr);
        EXPECT_NE(job->modulePath, nullptr);
        // Freed by hand, as no Handle owns this record. In the third case this also shows that
        // null sub-blocks are accepted.
        EXPECT_EQ(FreeJobRecord(&context, job), 1);
    }
}

}  // namespace
