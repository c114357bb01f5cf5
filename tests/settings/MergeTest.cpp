// The merge of a caller's record into the settings: which of the caller's
// bytes the work record takes, which records are this driver's own, and
// what each step of the validation does with the fields the caller names.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MergeSupport.h"
#include "tests/common/SettingsSupport.h"

namespace {

// The key lies under HKEY_CURRENT_USER. ToolScript writes the library's answers here and deletes
// the whole key before and after its use.
constexpr wchar_t kToolKey[] = L"Software\\QzStandins\\ToolLibrary";

// Where each public field of the platform's record ends, in record order.
constexpr size_t kPublicFieldEnds[] = {64,  66,  68,  70,  72,  76,  78,  80,  82,  84,  86,  88,
                                       90,  92,  94,  96,  98,  100, 102, 166, 168, 172, 176, 180,
                                       184, 188, 192, 196, 200, 204, 208, 212, 216, 220};

// A settings object of the model on the model's default record.
Settings Defaulted(const std::wstring& model) {
    // A failed GetOrgDevMode is reported but does not stop the test: this function returns a
    // value, and gtest's ASSERT macros need a function that returns void.
    Settings s = SettingsFor(model);
    EXPECT_EQ(s->GetOrgDevMode(), 1);
    return s;
}

int MergeInto(Settings& s, const std::vector<BYTE>& caller, HANDLE printer = nullptr) {
    // One buffer serves all calls, so a placed record lasts only until the next call overwrites
    // it. Place returns null for a record above kCapacity; the merge would then answer 0, as in
    // NoRecordChangesNothing, and the callers, which expect 1, would report it.
    static GuardedRecord guard;
    return s->MergeDevMode(guard.Place(caller), printer);
}

// The object's record as a caller hands it back, changed by adjust.
std::vector<BYTE> CallerFrom(Settings& s, DWORD fields, const std::function<void(CDevMode&)>& adjust = {}) {
    // The record is a copy, so adjust changes what the caller says and not the object. Whatever
    // adjust leaves alone equals the object's present state, private part included, which makes
    // this the driver's own record. The view writes straight into the vector's memory. Adjust runs
    // after the field mask is set and may therefore change the mask too.
    std::vector<BYTE> record = RecordOf(*s);
    CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
    view.SetFields(fields);
    if (adjust) adjust(view);
    return record;
}

// The same from another driver: its model name differs.
std::vector<BYTE> ForeignFrom(Settings& s, DWORD fields, const std::function<void(CDevMode&)>& adjust = {}) {
    return CallerFrom(s, fields, [&](CDevMode& r) {
        // One differing name is enough for IsSameDriverRecord to refuse the record, while the
        // other bytes still match the object's. It is set before adjust, so a test's own changes
        // come last.
        r.SetModelName(L"Another Printer");
        if (adjust) adjust(r);
    });
}

// Scripts the tool library stand-in for one test.
class ToolScript {
public:
    // Deleting at the start as well removes values that an aborted run left behind. That the key
    // may not exist is no error here, so the result is ignored.
    ToolScript() { RegDeleteTreeW(HKEY_CURRENT_USER, kToolKey); }
    ~ToolScript() { RegDeleteTreeW(HKEY_CURRENT_USER, kToolKey); }
    void Number(const wchar_t* name, DWORD value) {
        // RegSetKeyValueW creates the key when it is missing, so nothing has to restore it after
        // the deletion in the constructor.
        RegSetKeyValueW(HKEY_CURRENT_USER, kToolKey, name, REG_DWORD, &value, sizeof value);
    }
};

}  // namespace

// ------------------------------------------------------------ the work record

// Every byte of the caller differs from the object's; the names end after
// ten characters, and nothing of either record follows them.
TEST(MergeOverlay, TakesTheFieldsTheCallersSizeCovers) {
    Settings s = SettingsFor(kBase);
    GuardedRecord guard;
    // The sizes sit on and just beside field ends: 63 and 64 around the device name, 101 and 102
    // around dmCollate, 165 and 166 around the form name, 219 and 220 around the whole public
    // part. 236 and 300 claim more than the platform's record has.
    const WORD sizes[] = {0, 63, 64, 68, 70, 72, 100, 101, 102, 165, 166, 184, 187, 188, 191, 192, 219, 220, 236, 300};
    const WORD extras[] = {0, 10, 796, 900};
    for (WORD size : sizes) {
        for (WORD extra : extras) {
            // Read anew in each pass, because the merge at the end of the pass before may have
            // changed the object.
            const std::vector<BYTE> own = RecordOf(*s);
            // Longer than the contract length, so that the comparison below can index caller up to
            // kDevModeSize even for size 0. Place hands over the contract's part alone.
            std::vector<BYTE> caller(std::max<size_t>(size, 70) + extra + kDevModeSize);
            for (size_t i = 0; i < caller.size(); ++i) caller[i] = static_cast<BYTE>(~own[i % kDevModeSize]);
            // Byte 20 of a name is its eleventh character, so ten characters remain in front of
            // the terminator.
            for (size_t name : {0, 102}) PokeAt<WCHAR>(caller, name + 20, 0);
            // Both words are written after the inversion, which would otherwise leave the
            // complement of the object's own sizes in them.
            PokeAt<WORD>(caller, 68, size);
            PokeAt<WORD>(caller, 70, extra);
            // The fill makes a byte that the overlay forgets to write show up as 0xEE, unless that
            // happens to be the expected value.
            std::vector<BYTE> work(kDevModeSize, 0xEE);
            const DEVMODEW* placed = guard.Place(caller);
            s->OverlayCallerDevMode(placed, work.data());

            size_t covered = 0;
            // A field counts only when its end lies within the size. Size 101 gives 100, so
            // dmCollate at 100 to 101 is not taken by half; size 165 gives 102, which leaves out
            // the whole form name; size 63 gives 0.
            for (size_t end : kPublicFieldEnds)
                if (end <= size) covered = end;
            // The private part counts only behind a complete public part: with size 219 and extra
            // 796 nothing private is taken. An extra of more than the driver's private size is cut
            // to that size.
            const size_t taken = covered == kPublicDevModeSize ? std::min<size_t>(extra, kPrivateDevModeSize) : 0;
            for (size_t at = 0; at < kDevModeSize; ++at) {
                // A name taken from the caller ends at its terminator: the
                // rest of its field is zero.
                const bool inName = (at < 64 && at >= 22) || (at >= 124 && at < 166);
                // Three sources are possible for a byte. With size 64, bytes 0 to 21 are the
                // caller's, 22 to 63 are zero, and from 64 on the object's own bytes stand.
                // Private bytes are expected from the same offset in the caller as in the work
                // record, also when dmSize says 236 or 300.
                const bool fromCaller = at < covered ? !inName : at >= kPublicDevModeSize && at < kPublicDevModeSize + taken;
                const BYTE expected = fromCaller ? caller[at] : at < covered ? 0 : own[at];
                // ASSERT ends the test at the first wrong byte; one misplaced field would
                // otherwise produce a message for many offsets.
                ASSERT_EQ(work[at], expected) << "size " << size << " extra " << extra << " byte " << at;
            }
            // Merging the same record reads no further than the overlay.
            EXPECT_EQ(s->MergeDevMode(placed, nullptr), 1) << size;
        }
    }
}

TEST(MergeOverlay, NamesAreCutToTheirField) {
    Settings s = SettingsFor(kBase);
    std::vector<BYTE> caller = RecordOf(*s);
    // Both name fields hold 32 characters and are filled to the last one, so neither has a
    // terminator. Copied as they are, the device name read as a string would run on into the
    // fields behind it.
    for (size_t i = 0; i < 32; ++i) {
        PokeAt<WCHAR>(caller, 2 * i, L'D');
        PokeAt<WCHAR>(caller, 102 + 2 * i, L'F');
    }
    std::vector<BYTE> work(kDevModeSize);
    s->OverlayCallerDevMode(reinterpret_cast<const DEVMODEW*>(caller.data()), work.data());
    const CDevMode view(reinterpret_cast<DEVMODEW*>(work.data()));
    // The string is built by reading up to the terminator, so a length of 31 shows that the last
    // character of the field gave way to it.
    EXPECT_EQ(std::wstring(view.GetDevMode()->dmDeviceName), std::wstring(31, L'D'));
    EXPECT_EQ(std::wstring(view.GetFormNamePtr()), std::wstring(31, L'F'));
}

// The comparison is called directly, without a merge. The versions, both sizes, the model name and
// the private part's two version words decide; the device name and the field mask may differ.
TEST(MergeIdentity, OnlyTheDriversRecordOfTheObjectsKind) {
    Settings s = SettingsFor(kBase);
    const struct {
        const char* what;
        std::function<void(CDevMode&)> change;
        int same;
    } cases[] = {
        {"the object's own record", [](CDevMode&) {}, 1},
        {"another device name and other fields", [](CDevMode& r) {
             r.SetDeviceName(L"Elsewhere");
             r.SetFields(0);
         }, 1},
        {"another DEVMODE version (dmSpecVersion)", [](CDevMode& r) { r.SetSpecVersion(0x400); }, 0},
        {"another driver version", [](CDevMode& r) { r.SetDriverVersion(0x521); }, 0},
        {"a smaller public part", [](CDevMode& r) { r.SetSize(188); }, 0},
        {"a larger private part", [](CDevMode& r) { r.SetDriverExtra(800); }, 0},
        {"the model name in other case", [&](CDevMode& r) {
             // The name keeps its letters and differs in case alone, so the expected 0 requires a
             // comparison that is sensitive to case.
             std::wstring name = r.GetModelNamePtr();
             std::transform(name.begin(), name.end(), name.begin(), ::towlower);
             r.SetModelName(name.c_str());
         }, 0},
        {"another first version word", [](CDevMode& r) { r.SetPrivateVersion(0x0710); }, 0},
        {"another last version word", [](CDevMode& r) { r.SetEndVersion(0x0710); }, 0},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the changes from adding up: a refusal can then come
        // only from the change that the case names.
        std::vector<BYTE> record = RecordOf(*s);
        CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
        c.change(view);
        EXPECT_EQ(s->IsSameDriverRecord(view), c.same) << c.what;
    }
}

// ------------------------------------------------------------ what the merge takes

TEST(Merge, NoRecordChangesNothing) {
    Settings s = Defaulted(kBase);
    const std::vector<BYTE> before = RecordOf(*s);
    // The printer handle is a real one, so the 0 comes from the missing record. All other merges
    // in these tests answer 1.
    EXPECT_EQ(s->MergeDevMode(nullptr, HandleOf(PrinterOf(kBase))), 0);
    EXPECT_EQ(RecordOf(*s), before);
}

// A caller without size brings nothing: the validation applies the
// object's own settings again, as the object's own record would.
TEST(Merge, ASizeOfZeroReappliesTheObjectsSettings) {
    Settings s = Defaulted(kDuplex);
    // The second object is the yardstick. Comparing with the record from before the merge would
    // not do, because a merge of the object's own record may itself change flags that the defaults
    // leave open.
    Settings again = Defaulted(kDuplex);
    // The filling would be visible in any field that the merge took by mistake. With both sizes 0,
    // Place hands over 70 bytes, so bytes 0 to 67 are still readable garbage and everything later
    // is out of reach.
    std::vector<BYTE> empty(kDevModeSize, 0x5A);
    PokeAt<WORD>(empty, 68, 0);
    PokeAt<WORD>(empty, 70, 0);
    EXPECT_EQ(MergeInto(s, empty), 1);
    EXPECT_EQ(MergeInto(again, RecordOf(*again)), 1);
    EXPECT_EQ(RecordOf(*s), RecordOf(*again));
}

// Another driver's record, with garbage where this driver keeps its
// private settings, leaves them as they were. (The object's own record is
// merged first: the defaults leave some flags to the merge.)
TEST(Merge, AForeignRecordLeavesThePrivateBytesUnchanged) {
    for (const wchar_t* model : {kBase, kDuplex, kOptions, kMergeModel}) {
        Settings s = Defaulted(model);
        int fields = 0;
        // The model's own field mask serves below as the foreign caller's mask too, so one pass
        // names nothing and the other names the model's default fields.
        s->GetModelDefaultFields(&fields);
        ASSERT_EQ(MergeInto(s, CallerFrom(s, static_cast<DWORD>(fields))), 1);
        const std::vector<BYTE> before = RecordOf(*s);
        for (DWORD named : {DWORD{0}, static_cast<DWORD>(fields)}) {
            std::vector<BYTE> caller = ForeignFrom(s, named);
            // The step of 13 is odd, so the byte values repeat only after 256 positions and bytes
            // copied to a wrong offset would show as well. Offset 288, for example, gets 3751
            // modulo 256, which is 167. Bytes 220 to 287 keep what ForeignFrom put there, but the
            // check below covers them too.
            for (size_t at = 288; at < kDevModeSize; ++at) caller[at] = static_cast<BYTE>(at * 13 + 7);
            EXPECT_EQ(MergeInto(s, caller), 1);
            const std::vector<BYTE> after = RecordOf(*s);
            for (size_t at = kPublicDevModeSize; at < kDevModeSize; ++at)
                ASSERT_EQ(after[at], before[at]) << "byte " << at << " of " << std::string(model, model + wcslen(model))
                                                 << " with fields " << named;
        }
    }
}

TEST(Merge, AForeignRecordsColourIsNotTaken) {
    Settings s = Defaulted(kBase);
    // The test would prove nothing if the default were monochrome already. The qualified call
    // takes CDevMode's own function, whatever a derived class declares under the same name.
    ASSERT_EQ(s->CDevMode::GetColor(), DMCOLOR_COLOR);
    EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_COLOR, [](CDevMode& r) { r.SetColor(DMCOLOR_MONOCHROME); })), 1);
    EXPECT_EQ(s->CDevMode::GetColor(), DMCOLOR_COLOR);
    // The private colour mode must not follow either. ColourStep shows the contrast: in the
    // driver's own record the same request turns this word to 0.
    EXPECT_EQ(s->GetColorModeWord(), 1);
}

// A record of an older size names every field in dmFields, but only those
// its size covers count: it ends as a whole record would that holds the
// object's own values beyond that size.
TEST(Merge, AnOldSizeRecordContributesOnlyTheFieldsItsSizeCovers) {
    struct Field {
        size_t offset;
        short value;
    };
    // Orientation, paper (A5), copies, source (rear), duplex, collate.
    const Field fields[] = {{76, DMORIENT_LANDSCAPE}, {78, 11}, {86, 7}, {88, 256}, {94, DMDUP_VERTICAL}, {100, DMCOLLATE_TRUE}};
    // The last two names belong to the DWORD fields at 192 and 200. Size 188 covers neither and
    // size 196 covers the first of them.
    const DWORD named = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX | DM_COLLATE |
                        DM_ICMINTENT | DM_DITHERTYPE;
    for (WORD size : {WORD{72}, WORD{76}, WORD{78}, WORD{80}, WORD{88}, WORD{90}, WORD{94}, WORD{96}, WORD{100},
                      WORD{102}, WORD{188}, WORD{196}}) {
        Settings s = Defaulted(kDuplex);
        Settings whole = Defaulted(kDuplex);
        const std::vector<BYTE> before = RecordOf(*s);
        std::vector<BYTE> caller = ForeignFrom(s, named, [&](CDevMode& r) {
            // Without a private part the contract length equals the size, so the guarded record
            // ends right behind the last byte that the caller claims.
            r.SetSize(size);
            r.SetDriverExtra(0);
        });
        for (const Field& f : fields) PokeAt<short>(caller, f.offset, f.value);
        for (size_t at : {192, 200}) PokeAt<DWORD>(caller, at, 9);
        // The yardstick is a record of full size that holds the caller's values up to size and the
        // object's own from there on. Both are merged into equal objects and must leave equal
        // records.
        std::vector<BYTE> covered = caller;
        PokeAt<WORD>(covered, 68, kPublicDevModeSize);
        // For size 72 this replaces the field mask at 72 to 75 as well: a record that ends before
        // dmFields names nothing, and the object's own mask applies. Starting at 72 or later keeps
        // the two size words that were set for this record.
        for (size_t at = std::max<size_t>(size, 72); at < kPublicDevModeSize; ++at) covered[at] = before[at];
        caller.resize(std::max<size_t>(size, 70));
        covered.resize(kPublicDevModeSize);
        EXPECT_EQ(MergeInto(s, caller), 1);
        EXPECT_EQ(MergeInto(whole, covered), 1);
        EXPECT_EQ(RecordOf(*s), RecordOf(*whole)) << "size " << size;
        // Orientation and copies are compared with the raw value. At size 76 the orientation at 76
        // to 77 is still the object's; at 78 it is the caller's. Copies at 86 need size 88. The
        // comparison of whole records above covers the remaining fields, which depend on further
        // checks.
        for (const Field& f : {fields[0], fields[2]}) {
            const short expected = f.offset + 2 <= size ? f.value : PeekAt<short>(before, f.offset);
            EXPECT_EQ(PeekAt<short>(RecordOf(*s), f.offset), expected) << "size " << size << " field at " << f.offset;
        }
    }
}

// The private part of the driver's own record comes in even when the
// caller names no public field; the range check brings it in line.
TEST(Merge, AnOwnRecordWithoutFieldsBringsItsPrivatePartInRange) {
    Settings s = Defaulted(kBase);
    const short orientation = static_cast<short>(s->GetOrientation());
    EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [&](CDevMode& r) {
                  // The opposite of the present orientation, so that taking it in spite of the
                  // empty field mask would be seen.
                  r.SetOrientation(orientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
                  // The next four values are outside their ranges. 7, 5, 9 and 55 come back as 1,
                  // 1, 0 and 100, so an invalid word is replaced by a fixed value and not cut to
                  // the nearest limit.
                  r.SetMultiPageWord(7);
                  r.SetColorModeWord(5);
                  r.SetColorAdjustMethod(9);
                  r.SetMediaAdjustE(55);
                  r.SetScalePercent(150);
              })),
              1);
    EXPECT_EQ(s->GetOrientation(), orientation) << "no public field named";
    EXPECT_EQ(s->GetMultiPageWord(), 1);
    EXPECT_EQ(s->GetColorModeWord(), 1);
    EXPECT_EQ(s->GetColorAdjustMethod(), 0);
    EXPECT_EQ(s->GetMediaAdjustE(), 100);
    EXPECT_EQ(s->GetScalePercent(), 150) << "a word in range is taken as it is";
}

TEST(Merge, TheModelKeyAndMediaTypeComeFromTheModel) {
    Settings s = Defaulted(kBase);
    BYTE key[kModelKeySize];
    ASSERT_EQ(s->GetPrinterModelKey(key, kModelKeySize), 1);
    EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [](CDevMode& r) {
                  // The remaining bytes of the array are zero. The key sits in a record that
                  // passes as the driver's own, so the identity check does not keep it out; it has
                  // to be set again from the model.
                  const BYTE other[kModelKeySize] = {9, 9, 9};
                  r.SetPrinterModelKey(other, kModelKeySize);
                  // The caller changes the private media id and leaves the public media type as it
                  // was; the type is expected to follow the id.
                  r.SetMediaId(3);
                  r.SetPrintModeId(1);
              })),
              1);
    BYTE after[kModelKeySize];
    s->GetPrinterModelKey(after, kModelKeySize);
    EXPECT_EQ(std::memcmp(after, key, kModelKeySize), 0);
    EXPECT_EQ(s->GetMediaType(), 3u) << "the media of the taken private part";
}

TEST(Merge, CopiesOrientationAndCollate) {
    Settings s = Defaulted(kBase);
    // The record is foreign on purpose: these three public fields are taken for their names in the
    // mask alone, whether or not the record is the driver's own.
    EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_ORIENTATION | DM_COPIES | DM_COLLATE, [](CDevMode& r) {
                  r.SetOrientation(DMORIENT_LANDSCAPE);
                  r.SetCopies(12);
                  r.SetCollate(DMCOLLATE_TRUE);
              })),
              1);
    EXPECT_EQ(s->GetOrientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(s->GetCopies(), 12);
    EXPECT_EQ(s->GetCollate(), DMCOLLATE_TRUE);
}

// ------------------------------------------------------------ the source

TEST(Merge, SourceStep) {
    // start brings the object into its state before the caller's record is copied from it, so the
    // record differs from the object in the source and the model name.
    const struct {
        const char* what;
        const wchar_t* model;
        std::function<void(CData&)> start;
        short callerSource;
        int sourceAfter;
    } cases[] = {
        {"a source the media allows", kBase, [](CData&) {}, 4, 4},
        {"no source keeps the object's", kBase, [](CData& d) { d.SetPaperSource(256, 0); }, 0, 256},
        {"glossy paper is not fed by hand: the first source that takes it", kBase,
         [](CData& d) { d.ApplyItemRecord(4); }, 4, 7},
        {"a paper the source does not feed does not stop it", kBase, [](CData& d) {
             // Source 256 is set so that the move to 7 is a real change, and paper 5 stays in
             // place during it. The source step does not turn a source down for the current paper.
             d.SetPaperSource(256, 0);
             d.SetPaperSize(5);
         }, 7, 7},
        {"the media checks of the model", kOptions, [](CData& d) { d.ApplyItemRecord(4); }, 4, 7},
        {"a source the model lacks", kBase, [](CData&) {}, 999, 7},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(c.model);
        c.start(*s);
        // Source 999 and source 4 with glossy paper both end at 7, a source that can be used: the
        // merge still answers 1 and does not keep the refused number.
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_DEFAULTSOURCE, [&](CDevMode& r) { r.SetDefaultSource(c.callerSource); })), 1);
        EXPECT_EQ(s->GetDefaultSource(), c.sourceAfter) << c.what;
        int id = 0;
        // The index into the source table is kept apart from the number in the public record.
        // Turning the index back into a number catches a step that changes one of them and forgets
        // the other.
        s->GetSourceRecordId(s->GetSourceTableIndex(), &id);
        EXPECT_EQ(id, c.sourceAfter) << c.what << ": the source index follows";
    }
}

// The extension model's front tray is of the group that the source-state
// flag tells, and its special feed sets the option word's code.
TEST(Merge, SourceStepOfTheExtension) {
    const struct {
        short source;
        DWORD state4;
        DWORD option472;
    } cases[] = {{258, 4, 9}, {7, 0, 0}, {530, 0, 0}};
    for (const auto& c : cases) {
        Settings s = Defaulted(kMergeModel);
        // The bits 0x30 are there to be kept: source 258 gives 0x30 | 9 = 0x39, the other two
        // sources leave 0x30.
        s.Put<DWORD>(472, 0x30);
        // The flag is on before the merge, so the expected 0 for sources 7 and 530 requires that
        // the merge clears it.
        s.Put<DWORD>(288, 4);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_DEFAULTSOURCE, [&](CDevMode& r) { r.SetDefaultSource(c.source); })), 1);
        // The two checks below have a meaning only if the source was taken, hence the ASSERT.
        ASSERT_EQ(s->GetDefaultSource(), c.source);
        EXPECT_EQ(s.At<DWORD>(288) & 4, c.state4) << c.source;
        EXPECT_EQ(s.At<DWORD>(472), 0x30 | c.option472) << c.source;
    }
}

// ------------------------------------------------------------ papers

TEST(Merge, PaperStep) {
    Settings s = Defaulted(kBase);
    EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_PAPERSIZE, [](CDevMode& r) { r.SetPaperSize(11); })), 1);
    EXPECT_EQ(s->GetPaperSize(), 11);
    EXPECT_EQ(s->GetPaperIndex(), 4) << "A5's place in the paper list";
    // The caller names the paper number alone; the width of 148 mm, in tenths of a millimetre, has
    // to come from the model's paper list.
    EXPECT_EQ(s->GetPaperWidth(), 1480);
    EXPECT_EQ(s->GetOutputPaper(), 11);

    // The second merge starts from the A5 that the first one left, so keeping 11 is different from
    // falling back to a default paper.
    EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_PAPERSIZE, [](CDevMode& r) { r.SetPaperSize(0); })), 1);
    EXPECT_EQ(s->GetPaperSize(), 11) << "paper 0 changes nothing";
}

// The user-defined size stays within the current source's limits (auto
// sheet feeder: 89 to 215.9 mm wide, 127 to 1117.6 mm long).
TEST(Merge, TheUserDefinedPaperSize) {
    // The public width and length are in tenths of a millimetre and each is limited on its own:
    // 3000 by 2000 becomes 2159 by 2000. A missing dimension discards both: the public fields
    // become 0, their bits leave the mask, and the free size keeps its earlier value.
    const struct {
        const char* what;
        short width, length;
        WORD unit;
        short widthAfter, lengthAfter;
        bool extent;
        int freeWidth, freeLength;
    } cases[] = {
        {"within the limits", 1500, 2000, 1, 1500, 2000, true, 1500, 2000},
        {"wider than the source", 3000, 2000, 1, 2159, 2000, true, 2159, 2000},
        {"narrower than the source", 500, 2000, 1, 890, 2000, true, 890, 2000},
        {"longer than the source", 1500, 20000, 1, 1500, 11176, true, 1500, 11176},
        {"no length", 1500, 0, 1, 0, 0, false, 1111, 2222},
        {"no width", 0, 2000, 1, 0, 0, false, 1111, 2222},
        {"the free size in hundredths of an inch", 2540, 2540, 2, 2159, 2540, true, 850, 1000},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(kBase);
        // Values that no other part of the table uses, so an untouched free size can be told from
        // one that was written.
        const int free[2] = {1111, 2222};
        s->SetFreeSize(free);
        // The unit concerns the free size only. With unit 2, a square of 2540 is first limited to
        // 2159 in width; 215.9 mm are 8.5 inches and 254 mm are 10, which gives 850 and 1000.
        s->SetUnit(c.unit);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, [&](CDevMode& r) {
                      // 256 is the platform's number for the user-defined paper; the width and
                      // length count for this paper.
                      r.SetPaperSize(256);
                      r.SetPaperWidth(c.width);
                      r.SetPaperLength(c.length);
                  })),
                  1);
        ASSERT_EQ(s->GetPaperSize(), 256) << c.what;
        EXPECT_EQ(s->GetPaperWidth(), c.widthAfter) << c.what;
        EXPECT_EQ(s->GetPaperLength(), c.lengthAfter) << c.what;
        // The two mask bits go together: there is no expected result with just one of them set.
        EXPECT_EQ(s->GetFields() & (DM_PAPERWIDTH | DM_PAPERLENGTH), c.extent ? DWORD{DM_PAPERWIDTH | DM_PAPERLENGTH} : 0)
            << c.what;
        EXPECT_EQ(s->GetFreeWidth(), c.freeWidth) << c.what;
        EXPECT_EQ(s->GetFreeLength(), c.freeLength) << c.what;
    }
}

// 300 x 420 mm on the rear feeder (up to 329 mm wide), then A4 there and
// the auto sheet feeder (up to 215.9 mm): merges there leave the custom
// size alone, and back on the rear feeder it is the size the user set.
TEST(Merge, TheCustomSizeOutlivesAnotherSourcesPaper) {
    Settings s = Defaulted(kBase);
    s->SetUnit(1);
    // The record always carries the given source and paper, but they count only if fields names
    // them. A width or length of 0 leaves the value copied from the object. The free size travels
    // along in the private part, since the record is the driver's own.
    auto merge = [&](DWORD fields, short source, short paper, short width = 0, short length = 0) {
        return MergeInto(s, CallerFrom(s, fields, [&](CDevMode& r) {
            r.SetDefaultSource(source);
            r.SetPaperSize(paper);
            if (width != 0) r.SetPaperWidth(width);
            if (length != 0) r.SetPaperLength(length);
        }));
    };
    // The two values of 256 differ in meaning: the first is the rear feeder among the sources, the
    // second the user-defined paper.
    ASSERT_EQ(merge(DM_DEFAULTSOURCE | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 256, 3000, 4200), 1);
    ASSERT_EQ(s->GetFreeWidth(), 3000);
    ASSERT_EQ(s->GetFreeLength(), 4200);
    // First A4 on the rear feeder itself, so that the paper and the source change in separate
    // merges.
    ASSERT_EQ(merge(DM_PAPERSIZE, 256, 9), 1);
    const struct {
        const char* what;
        DWORD fields;
    } steps[] = {
        {"the sheet feeder", DM_DEFAULTSOURCE},
        {"the sheet feeder's A4 again", DM_DEFAULTSOURCE | DM_PAPERSIZE},
        {"a merge of nothing", 0},
    };
    for (const auto& step : steps) {
        // The steps build on each other. After the first one the object is on source 7 with paper
        // 9, so the later steps repeat or omit what already holds, and the limit of 2159 must
        // still not be applied to the stored 3000.
        EXPECT_EQ(merge(step.fields, 7, 9), 1) << step.what;
        EXPECT_EQ(s->GetDefaultSource(), 7) << step.what;
        EXPECT_EQ(s->GetPaperSize(), 9) << step.what;
        EXPECT_EQ(s->GetFreeWidth(), 3000) << step.what;
        EXPECT_EQ(s->GetFreeLength(), 4200) << step.what;
    }
    // Neither width nor length is named and the public fields last held A4, so 3000 by 4200 can
    // come only from the stored free size.
    EXPECT_EQ(merge(DM_DEFAULTSOURCE | DM_PAPERSIZE, 256, 256), 1);
    EXPECT_EQ(s->GetDefaultSource(), 256);
    EXPECT_EQ(s->GetPaperSize(), 256);
    EXPECT_EQ(s->GetPaperWidth(), 3000);
    EXPECT_EQ(s->GetPaperLength(), 4200);
    EXPECT_EQ(s->GetFreeWidth(), 3000);
    EXPECT_EQ(s->GetFreeLength(), 4200);
}

// The custom size words a caller brings stay within what the sources that
// take a custom size allow: the sheet feeder 89 to 215.9 mm wide and the
// borderless one 230 mm; the rear feeder (no minimum) and the manual feed
// (crossed widths) take none. The custom paper keeps to its own source.
TEST(Merge, StoredCustomSizeWithinTheSourcesThatTakeOne) {
    // With paper 9 the widths of all sources that take a custom size form one range, 890 to 2300.
    // The width of 2250 is above the sheet feeder's 2159 and is still kept. With paper 256 the
    // current source alone decides, and 5000 becomes 2159.
    const struct {
        const char* what;
        short paper;
        int words[2];
        int expected[2];
    } cases[] = {
        {"wider than any", 9, {5000, 3000}, {2300, 3000}},
        {"narrower than any", 9, {10, 20}, {890, 1270}},
        {"within", 9, {2250, 4000}, {2250, 4000}},
        {"the custom paper on the sheet feeder", 256, {5000, 3000}, {2159, 3000}},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(L"QZDEMO-custom-limits.CFG");
        // With unit 1 the words are tenths of a millimetre, the same scale as the public fields,
        // so the limits can be read off without conversion.
        s->SetUnit(1);
        // The first merge brings the object to source 7 and the wanted paper; the second then
        // changes nothing but the free size words.
        ASSERT_EQ(MergeInto(s, CallerFrom(s, DM_DEFAULTSOURCE | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH,
                                          [&](CDevMode& r) {
                                              r.SetDefaultSource(7);
                                              r.SetPaperSize(c.paper);
                                              r.SetPaperWidth(1500);
                                              r.SetPaperLength(2000);
                                          })),
                  1);
        ASSERT_EQ(s->GetPaperSize(), c.paper) << c.what;
        // No field is named here. The words arrive because the private part of the driver's own
        // record is taken as a whole, and are limited afterwards.
        EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [&](CDevMode& r) { r.SetFreeSize(c.words); })), 1);
        EXPECT_EQ(s->GetFreeWidth(), c.expected[0]) << c.what;
        EXPECT_EQ(s->GetFreeLength(), c.expected[1]) << c.what;
    }
}

// The last source of the table counts among the others: with the manual
// feed, the last, taking 330 to 400 mm, the widest custom width is 400 mm
// and the narrowest the sheet feeder's 89 mm.
TEST(Merge, TheLastSourceWidensTheCustomSizeLimits) {
    // 3800 is the telling case: it is kept because of the last source's 4000. A loop over the
    // table that stops one entry early would cut it.
    const struct {
        const char* what;
        int words[2];
        int expected[2];
    } cases[] = {
        {"wider than any", {5000, 3000}, {4000, 3000}},
        {"within the manual feed's widths alone", {3800, 3000}, {3800, 3000}},
        {"narrower than any", {10, 20}, {890, 1270}},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(L"QZDEMO-custom-limits-last.CFG");
        s->SetUnit(1);
        ASSERT_EQ(MergeInto(s, CallerFrom(s, DM_DEFAULTSOURCE | DM_PAPERSIZE, [&](CDevMode& r) {
                                             r.SetDefaultSource(7);
                                             // A4 and not the custom paper, because with paper 256
                                             // only the sheet feeder's own limits would apply and
                                             // the last source would not matter.
                                             r.SetPaperSize(9);
                                         })),
                  1);
        ASSERT_EQ(s->GetPaperSize(), 9) << c.what;
        EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [&](CDevMode& r) { r.SetFreeSize(c.words); })), 1);
        EXPECT_EQ(s->GetFreeWidth(), c.expected[0]) << c.what;
        EXPECT_EQ(s->GetFreeLength(), c.expected[1]) << c.what;
    }
}

// While the source-state flag 2 is set the public size follows the free
// size, whatever the caller asked for.
TEST(Merge, TheUserDefinedPaperSizeFollowsTheFreeSize) {
    for (WORD unit : {WORD{1}, WORD{2}}) {
        Settings s = Defaulted(kBase);
        // Smaller than the caller's 1800 by 2500, so the result shows which of the two sizes was
        // used.
        const int free[2] = {1000, 1500};
        s->SetFreeSize(free);
        s->SetUnit(unit);
        s->ChangeSourceState(2, 1);
        std::vector<BYTE> caller = ForeignFrom(s, DM_PAPERWIDTH | DM_PAPERLENGTH, [](CDevMode& r) {
            r.SetPaperWidth(1800);
            r.SetPaperLength(2500);
        });
        const CDevMode view(reinterpret_cast<DEVMODEW*>(caller.data()));
        // The single step is called, without the rest of the merge, so the other steps cannot
        // change the size before it is checked.
        s->MergeUserPaperSize(view);
        // With unit 2 the free size of 1000 by 1500 means 10 by 15 inches, or 254 by 381 mm, which
        // the public fields hold as 2540 by 3810.
        EXPECT_EQ(s->GetPaperWidth(), unit == 1 ? 1000 : 2540) << unit;
        EXPECT_EQ(s->GetPaperLength(), unit == 1 ? 1500 : 3810) << unit;
        EXPECT_EQ(s->GetFreeWidth(), 1000) << "the free size is kept";
    }
}

// ------------------------------------------------------------ duplex

TEST(Merge, DuplexStep) {
    const struct {
        const char* what;
        const wchar_t* model;
        short callerSource;
        short duplex;
        DWORD callerFlags;
        DWORD utilityAnswer;  // 0: none scripted
        short duplexAfter;
        DWORD flagsAfter;  // of the bits 0x65 of the duplex flags
    } cases[] = {
        {"simplex asked for", kDuplex, 7, DMDUP_SIMPLEX, 0x65, 0, DMDUP_SIMPLEX, 0},
        {"duplex on a source without it", kDuplex, 4, DMDUP_VERTICAL, 0, 0, DMDUP_SIMPLEX, 0},
        {"duplex on the feeder", kDuplex, 7, DMDUP_VERTICAL, 0, 0, DMDUP_VERTICAL, 0},
        {"duplex without a utility", kDuplex, 7, DMDUP_VERTICAL, 0, 0xFFFF, DMDUP_SIMPLEX, 0},
        {"a model without the duplex kinds, a source without duplex", kBase, 7, DMDUP_VERTICAL, 0, 0, DMDUP_SIMPLEX, 0},
    };
    for (const auto& c : cases) {
        // Made before the settings object, so the script is in place whenever the library is
        // asked, and destroyed after it at the end of each case. The next case therefore starts
        // without a script.
        ToolScript tool;
        // 0 in the table means that nothing is scripted, so the answer 0 itself needs another
        // mark: 0xFFFF writes an Answer of 0.
        if (c.utilityAnswer == 0xFFFF) tool.Number(L"Answer", 0);
        Settings s = Defaulted(c.model);
        // The source is set on the object, not named by the caller: the duplex step has to judge
        // by the object's current source.
        s->SetPaperSource(c.callerSource, 0);
        EXPECT_EQ(MergeInto(s, CallerFrom(s, DM_DUPLEX, [&](CDevMode& r) {
                      r.SetDuplex(c.duplex);
                      r.SetDuplexFlags(c.callerFlags);
                      // These two must come through even in the cases that end at simplex, so a
                      // refused duplex does not discard the binding settings.
                      r.SetBindingEdgeWord(2);
                      r.SetBindingMargin(77);
                  })),
                  1);
        EXPECT_EQ(s->GetDuplex(), c.duplexAfter) << c.what;
        EXPECT_EQ(s->GetDuplexFlags() & 0x65, c.flagsAfter) << c.what;
        EXPECT_EQ(s->GetBindingEdgeWord(), 2) << c.what << ": the binding edge comes with the duplex";
        EXPECT_EQ(s->GetBindingMargin(), 77) << c.what;
    }
}

// The caller's duplex flags: with bit 32 only vertical duplex stays; with
// the printer's duplex information on, bit 128 keeps the caller's layout
// bits, and without it they become layout 4; without that information the
// layout bits go. A duplex kind the media refuses ends at simplex.
TEST(Merge, DuplexStepsOfTheCallersFlags) {
    const std::wstring& printer = PrinterOf(kDuplex);
    PrinterValues guard(printer, {L"DUPLEXINFO"});
    // Traced through the flags: 0xA0 is 0x80 and 0x20, of which 0x20 stays with vertical duplex,
    // while horizontal duplex is refused as a whole. 0xC0 keeps 0x40 thanks to bit 0x80. 0x40
    // without that bit becomes 0x04. 0xC4 loses both layout bits when the printer's value is
    // missing.
    const struct {
        const char* what;
        bool duplexInfo;
        short duplex;
        DWORD callerFlags;
        bool glossy;
        short duplexAfter;
        DWORD flagsAfter;  // of the bits 0x65
    } cases[] = {
        {"bit 32 with vertical duplex", false, DMDUP_VERTICAL, 0xA0, false, DMDUP_VERTICAL, 0x20},
        {"bit 32 with horizontal duplex", false, DMDUP_HORIZONTAL, 0xA0, false, DMDUP_SIMPLEX, 0},
        {"bit 128 keeps the caller's layout bits", true, DMDUP_VERTICAL, 0xC0, false, DMDUP_VERTICAL, 0x40},
        {"without bit 128 the layout is 4", true, DMDUP_VERTICAL, 0x40, false, DMDUP_VERTICAL, 0x04},
        {"without the duplex information the layout bits go", false, DMDUP_VERTICAL, 0xC4, false, DMDUP_VERTICAL, 0},
        {"a duplex kind the media refuses", false, DMDUP_VERTICAL, 0x04, true, DMDUP_SIMPLEX, 0},
    };
    for (const auto& c : cases) {
        const DWORD on = 1;
        // The value is written or deleted for every case, because the third and fourth cases leave
        // it stored and the fifth needs it gone. Both happen before the settings object is made.
        if (c.duplexInfo)
            SetPrinterValue(printer, L"DUPLEXINFO", REG_DWORD, &on, sizeof on);
        else
            DeletePrinterValue(printer, L"DUPLEXINFO");
        Settings s = Defaulted(kDuplex);
        EXPECT_EQ(MergeInto(s, CallerFrom(s, DM_DUPLEX, [&](CDevMode& r) {
                      r.SetDuplex(c.duplex);
                      r.SetDuplexFlags(c.callerFlags);
                      if (c.glossy) {
                          // The private id and the public media type are set to the same medium,
                          // so they do not contradict each other.
                          r.SetMediaId(3);
                          r.SetMediaType(3);
                      }
                  })),
                  1);
        EXPECT_EQ(s->GetDuplex(), c.duplexAfter) << c.what;
        // The mask is 0x40, 0x20, 0x04 and 0x01. Bit 0x80 is not part of it, so what becomes of
        // that bit is not checked.
        EXPECT_EQ(s->GetDuplexFlags() & 0x65, c.flagsAfter) << c.what;
    }
}

TEST(Merge, PreviewSwitchedOffInTheRegistryIgnoresTheCallersDuplex) {
    const std::wstring& printer = PrinterOf(kDuplex);
    PrinterValues guard(printer, {L"PRINTPREVIEWOFF"});
    // Exactly the value 1 switches the caller's duplex off. A missing value, 0 and 2 all let it
    // through, so a test for nonzero would fail the last case.
    const struct {
        bool stored;
        DWORD value;
        short duplexAfter;
    } cases[] = {{false, 0, DMDUP_VERTICAL}, {true, 1, DMDUP_SIMPLEX}, {true, 0, DMDUP_VERTICAL}, {true, 2, DMDUP_VERTICAL}};
    for (const auto& c : cases) {
        if (c.stored)
            SetPrinterValue(printer, L"PRINTPREVIEWOFF", REG_DWORD, &c.value, sizeof c.value);
        else
            DeletePrinterValue(printer, L"PRINTPREVIEWOFF");
        // A new object after each change of the registry value, so nothing read for an earlier
        // case can be reused.
        Settings s = Defaulted(kDuplex);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, DM_DUPLEX, [](CDevMode& r) { r.SetDuplex(DMDUP_VERTICAL); })), 1);
        EXPECT_EQ(s->GetDuplex(), c.duplexAfter) << c.stored << "/" << c.value;
    }
}

// ------------------------------------------------------------ colour

TEST(Merge, ColourStep) {
    // The public colour decides between monochrome and colour, the private word between the kinds
    // of colour. Colour with a private 0 becomes 1, while a private 2 stays 2 on the model that
    // has it. On the last model a monochrome request changes neither word, and the public field
    // still says colour.
    const struct {
        const char* what;
        const wchar_t* model;
        short color;
        short colorMode;  // the caller's private colour mode
        short colorModeAfter;
        short colorAfter;
    } cases[] = {
        {"monochrome asked for", kBase, DMCOLOR_MONOCHROME, 1, 0, DMCOLOR_MONOCHROME},
        {"colour asked for", kBase, DMCOLOR_COLOR, 1, 1, DMCOLOR_COLOR},
        {"colour asked for, the private part in monochrome", kBase, DMCOLOR_COLOR, 0, 1, DMCOLOR_COLOR},
        {"colour of the second kind", kColorPresets, DMCOLOR_COLOR, 2, 2, DMCOLOR_COLOR},
        {"a model that prints monochrome as colour", kMergeModel, DMCOLOR_MONOCHROME, 1, 1, DMCOLOR_COLOR},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(c.model);
        EXPECT_EQ(MergeInto(s, CallerFrom(s, DM_COLOR, [&](CDevMode& r) {
                      r.SetColor(c.color);
                      // The record has to be the driver's own, since the private word of a foreign
                      // one would not be taken.
                      r.SetColorModeWord(c.colorMode);
                  })),
                  1);
        EXPECT_EQ(s->GetColorModeWord(), c.colorModeAfter) << c.what;
        EXPECT_EQ(s->CDevMode::GetColor(), c.colorAfter) << c.what;
    }
}

// ------------------------------------------------------------ colour management

TEST(Merge, IcmFieldsOfTheDriversOwnRecord) {
    // With method word 1, the request NONE ends as DRIVER and DEVICE ends as SYSTEM; with method
    // word 0, NONE ends as DRIVER too.
    const struct {
        const char* what;
        WORD method;  // colour-adjustment method word
        DWORD icm;
        DWORD icmAfter;
    } cases[] = {
        {"the system's matching, none asked for", 1, DMICMMETHOD_NONE, DMICMMETHOD_DRIVER},
        {"the system's matching, the device's asked for", 1, DMICMMETHOD_DEVICE, DMICMMETHOD_SYSTEM},
        {"the system's matching, nothing asked for", 1, 0, 77},
        {"the driver's matching", 0, DMICMMETHOD_NONE, DMICMMETHOD_DRIVER},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(kBase);
        // 77 is none of the platform's named methods. It survives only where the step writes
        // nothing, as it does for a request of 0.
        s->SetICMMethod(77);
        EXPECT_EQ(MergeInto(s, CallerFrom(s, DM_ICMMETHOD | DM_ICMINTENT | DM_DITHERTYPE, [&](CDevMode& r) {
                      r.SetColorAdjustMethod(c.method);
                      r.SetICMMethod(c.icm);
                      // Intent and dither type are expected back unchanged in all four cases,
                      // independent of the method.
                      r.SetICMIntent(3);
                      r.SetDitherType(5);
                  })),
                  1);
        EXPECT_EQ(s->GetICMMethod(), c.icmAfter) << c.what;
        EXPECT_EQ(s->GetICMIntent(), 3u) << c.what;
        EXPECT_EQ(s->GetDitherType(), 5u) << c.what;
    }
}

// Asking for the system's colour management where the driver does its own
// makes the printer's stored default use the driver's.
TEST(Merge, SystemColourManagementMakesThePrinterUseTheDrivers) {
    const std::wstring& printer = PrinterOf(kBase);
    StoredDefaultKept kept(printer);
    Settings s = Defaulted(kBase);
    std::vector<BYTE> stored = RecordOf(*s);
    // 188 is the offset of dmICMMethod, the first field behind the display settings.
    PokeAt<DWORD>(stored, 188, DMICMMETHOD_SYSTEM);
    ASSERT_TRUE(StoreDefault(printer, stored));
    // The handle is what lets the merge reach the printer's stored default; MergeInto passes null
    // when a test gives none. Two results are checked: the object's own method and the one in the
    // stored record both end at DRIVER.
    EXPECT_EQ(MergeInto(s, CallerFrom(s, DM_ICMMETHOD, [](CDevMode& r) {
                  r.SetColorAdjustMethod(0);
                  r.SetICMMethod(DMICMMETHOD_SYSTEM);
              }),
                        HandleOf(printer)),
              1);
    EXPECT_EQ(s->GetICMMethod(), DWORD{DMICMMETHOD_DRIVER});
    EXPECT_EQ(PeekAt<DWORD>(StoredDefault(printer), 188), DWORD{DMICMMETHOD_DRIVER});
}

TEST(ForceDriverIcm, OnThePrintersStoredDefault) {
    const std::wstring& printer = PrinterOf(kBase);
    StoredDefaultKept kept(printer);
    Settings s = Defaulted(kBase);
    // Without a printer the function answers 0 and has nothing to work on.
    EXPECT_EQ(s->ForceDriverIcmOnPrinter(nullptr), 0);

    std::vector<BYTE> stored = RecordOf(*s);
    PokeAt<DWORD>(stored, 188, DMICMMETHOD_DRIVER);
    // Four copies make the stored record differ from the object's. Writing the object's record
    // back, in place of the printer's, would be noticed.
    PokeAt<short>(stored, 86, 4);
    ASSERT_TRUE(StoreDefault(printer, stored));
    // The later comparisons start from what the printer returns, not from what was handed to it,
    // so a change made while storing does not count against the function.
    const std::vector<BYTE> driver = StoredDefault(printer);
    // The answer is 1 also when the method is right already; it does not tell whether something
    // was written.
    EXPECT_EQ(s->ForceDriverIcmOnPrinter(HandleOf(printer)), 1) << "nothing to write";
    EXPECT_EQ(StoredDefault(printer), driver);

    PokeAt<DWORD>(stored, 188, DMICMMETHOD_NONE);
    ASSERT_TRUE(StoreDefault(printer, stored));
    const std::vector<BYTE> none = StoredDefault(printer);
    // Makes sure that the stored default really holds another method, as the next call would
    // otherwise have nothing to change.
    ASSERT_EQ(PeekAt<DWORD>(none, 188), DWORD{DMICMMETHOD_NONE});
    EXPECT_EQ(s->ForceDriverIcmOnPrinter(HandleOf(printer)), 1);
    const std::vector<BYTE> after = StoredDefault(printer);
    std::vector<BYTE> expected = none;
    PokeAt<DWORD>(expected, 188, DMICMMETHOD_DRIVER);
    EXPECT_EQ(after, expected) << "only the method changes";
}

// ------------------------------------------------------------ later steps

TEST(Merge, ItemFlag32NeedsTheRegistrysWord) {
    PrinterValues guard(PrinterOf(kBase), {L"VQ_HJFKOPTION"});
    // In the pass for 0 the value is not written at all; the ASSERT below confirms that the object
    // sees the option as off.
    for (DWORD stored : {DWORD{0}, DWORD{1}}) {
        Settings s = Defaulted(kBase);
        if (stored) {
            ASSERT_EQ(s->SetVqHjfkOption(stored), ERROR_SUCCESS);
        }
        ASSERT_EQ(s->IsVqHjfkOptionSet(), static_cast<int>(stored));
        // The caller sets the flag in both passes. The private part is taken first, and a later
        // step removes the flag where the registry word is not set.
        EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [](CDevMode& r) { r.ChangeItemFlags(dmflags::item::kSecondOutputModule, 1); })), 1);
        EXPECT_EQ(s->TestItemFlags(dmflags::item::kSecondOutputModule), static_cast<int>(stored));
    }
}

// Highest margin choice of the demo model: 2. The auto sheet feeder has no
// borderless printing, its counterpart has.
TEST(Merge, MarginChoice) {
    // A choice above the highest becomes 0 and is not lowered to 2: source 259 with 3 ends at 0.
    // On source 7 even the valid choice 1 is dropped.
    const struct {
        short source;
        WORD choice;
        WORD choiceAfter;
    } cases[] = {{7, 1, 0}, {259, 1, 1}, {259, 2, 2}, {259, 3, 0}};
    for (const auto& c : cases) {
        Settings s = Defaulted(kBase);
        s->SetPaperSource(c.source, 0);
        EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [&](CDevMode& r) { r.SetMarginChoice(c.choice); })), 1);
        EXPECT_EQ(s->GetMarginChoice(), c.choiceAfter) << c.source << "/" << c.choice;
    }
}

TEST(Merge, ColourAdjustmentItemFlags) {
    // The caller brings both flags, and they stay or go together. The first row keeps them; method
    // 1, a value of 3 at 352, or monochrome each clear them. A word of 2 at 348 does not reduce
    // the result to 2, and the word 0x8003 keeps both with a value of 0.
    const struct {
        WORD word348;
        WORD method;
        int value352;
        short color;
        WORD flagsAfter;
    } cases[] = {
        {3, 2, 2, DMCOLOR_COLOR, 3},      {0x8003, 2, 0, DMCOLOR_COLOR, 3}, {3, 2, 3, DMCOLOR_COLOR, 0},
        {3, 1, 2, DMCOLOR_COLOR, 0},      {2, 2, 2, DMCOLOR_COLOR, 0x3},    {3, 2, 2, DMCOLOR_MONOCHROME, 0},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(kMergeModel);
        // Set on the object before the record is copied from it, so both agree on the colour. The
        // caller names no field, and the colour step has no request to follow.
        s->CDevMode::SetColor(c.color);
        std::vector<BYTE> caller = CallerFrom(s, 0, [&](CDevMode& r) {
            r.SetColorAdjustMethod(c.method);
            r.SetOptionWord9(c.value352);
            r.SetSpecialWord(0x3);
        });
        PokeAt<WORD>(caller, 348, c.word348);
        EXPECT_EQ(MergeInto(s, caller), 1);
        EXPECT_EQ(s->GetSpecialWord() & 3, c.flagsAfter) << c.word348 << "/" << c.method << "/" << c.value352;
    }
}

TEST(Merge, GlossyPaperClearsTheOptionCodeOfTheExtension) {
    // Medium 1 is the control: it keeps 0x1F. Medium 3 loses the low four bits, the option code,
    // and keeps 0x10.
    for (int media : {1, 3}) {
        Settings s = Defaulted(kMergeModel);
        EXPECT_EQ(MergeInto(s, CallerFrom(s, 0, [&](CDevMode& r) {
                      r.SetMediaId(media);
                      r.SetPrintModeId(1);
                      r.SetSourceOptions(0x1F);
                  })),
                  1);
        EXPECT_EQ(s->GetSourceOptions(), media == 3 ? 0x10u : 0x1Fu) << media;
    }
}

// ------------------------------------------------------------ the flags worked out after the validation

// The extension's layout bits: 0x40 for a feed option without its
// exclusion, 0x20 for a source of the extension's group, 0x10 for a roll.
TEST(MergeFlags, LayoutOfTheExtension) {
    // The bits add up: the front tray with the feed option gives 0x40 | 0x20 = 0x60, the roll 0x40
    // | 0x10 = 0x50. In 0x108, 0x100 is the exclusion and 8 the option; of the earlier 0x4F
    // nothing stays and 0x20 is added. With option 0, or without the extension, the earlier value
    // is left alone.
    const struct {
        const char* what;
        const wchar_t* model;
        short source;
        DWORD option468;
        WORD sourceWord;
        DWORD layout;  // the object's before the merge of a foreign record
        DWORD layoutAfter;
    } cases[] = {
        {"front tray with the feed option", kMergeModel, 258, 8, 0, 0, 0x60},
        {"roll with the feed option", kMergeModel, 530, 8, 0, 0, 0x50},
        {"auto sheet feeder with the feed option", kMergeModel, 7, 8, 0, 0, 0x40},
        {"the option's exclusion drops the layout", kMergeModel, 258, 0x108, 0, 0x4F, 0x20},
        {"a source word of its own", kMergeModel, 258, 8, 1, 0x30, 0},
        {"the scaled output on a source word of its own", kMergeModel, 258, 8, 1, 0x32, 0x22},
        {"no feed option", kMergeModel, 258, 0, 0, 0x40, 0x40},
        {"without the extension", kBase, 7, 8, 0, 0x70, 0x70},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(c.model);
        s->SetPaperSource(c.source, 0);
        // The private words are written into the object itself, because the foreign record merged
        // below brings none. What changes in them is the work of the flag steps.
        s.Put<DWORD>(468, c.option468);
        s.Put<WORD>(478, c.sourceWord);
        s.Put<DWORD>(888, c.layout);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, 0)), 1);
        EXPECT_EQ(s.At<DWORD>(888), c.layoutAfter) << c.what;
    }
}

// Bit 0x40 of the job status: the model checks for the utility and the
// print mode asks for it (plain paper's fine colour mode).
TEST(MergeFlags, UtilityJobCheck) {
    // Answer 2 and a failing library count as no utility, just like answer 0. 0xFFFFFFFF is really
    // written as the answer, while 0xFFFF leaves the value unwritten.
    const struct {
        const char* what;
        const wchar_t* model;
        short printMode;
        DWORD answer, generation;  // 0xFFFF: the stand-in's own
        DWORD statusAfter;
    } cases[] = {
        {"a utility", kMergeModel, 2, 0xFFFF, 0xFFFF, 0x40},
        {"a utility of record mode 1", kMergeModel, 2, 0xFFFF, 1, 0x40},
        {"no utility", kMergeModel, 2, 0, 0xFFFF, 0},
        {"the library's answer 2", kMergeModel, 2, 2, 0xFFFF, 0},
        {"the library fails", kMergeModel, 2, 0xFFFFFFFF, 0xFFFF, 0},
        {"a print mode that does not ask", kMergeModel, 1, 0xFFFF, 0xFFFF, 0},
        {"a model that does not check", kBase, 2, 0xFFFF, 0xFFFF, 0},
    };
    for (const auto& c : cases) {
        ToolScript tool;
        if (c.answer != 0xFFFF) tool.Number(L"Answer", c.answer);
        if (c.generation != 0xFFFF) tool.Number(L"Generation", c.generation);
        Settings s = Defaulted(c.model);
        // All of the low 16 bits are on before the merge, so an expected 0 means that the bit was
        // actively cleared.
        s.Put<DWORD>(464, 0xFFFF);
        s.Put<short>(334, c.printMode);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, 0)), 1);
        // The mask also holds 0x10, which was set above and is expected to be gone in every case.
        EXPECT_EQ(s.At<DWORD>(464) & 0x50, c.statusAfter) << c.what;
    }
}

// Bit 0x200 of the job status: the paper that the source feeds carries the
// paper check's flag, and so does the media where the model asks for it.
TEST(MergeFlags, PaperCheck) {
    // In the fourth case the chosen paper is Letter, which fails on its own in the second, but
    // layout 1 makes the output paper count and A5 passes. On the model without the check the bit
    // stays as it was set.
    const struct {
        const char* what;
        const wchar_t* model;
        short paper;
        DWORD layout;
        WORD outputPaper;
        int media;
        DWORD statusAfter;
    } cases[] = {
        {"A4 on plain paper", kMergeModel, 9, 0, 9, 1, 0x200},
        {"Letter on plain paper", kMergeModel, 1, 0, 1, 1, 0},
        {"A4 on glossy paper", kMergeModel, 9, 0, 9, 3, 0},
        {"Letter printed on A5", kMergeModel, 1, 1, 11, 1, 0x200},
        {"a model without the check", kBase, 9, 0, 9, 1, 0x200},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(c.model);
        s->SetPaperSize(c.paper);
        s.Put<DWORD>(888, c.layout);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<int>(336, c.media);
        s.Put<short>(334, 1);
        // Set beforehand, so the zeros in the table show that the merge clears the bit.
        s.Put<DWORD>(464, 0x200);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, 0)), 1);
        EXPECT_EQ(s.At<DWORD>(464) & 0x200, c.statusAfter) << c.what;
    }
}

// The option bit 0x400 of the extension: glossy paper on the front trays
// (job options), a source of the group that takes borderless layouts
// (option flags).
TEST(MergeFlags, OptionBits400) {
    // The two bits are independent: plain paper on the front tray clears the job bit and keeps the
    // option bit. Both also go on the model without the extension.
    const struct {
        const char* what;
        const wchar_t* model;
        short source;
        int media;
        DWORD jobAfter, optionAfter;
    } cases[] = {
        {"glossy paper on the front tray", kMergeModel, 258, 3, 0x400, 0x400},
        {"plain paper on the front tray", kMergeModel, 258, 1, 0, 0x400},
        {"glossy paper on the auto sheet feeder", kMergeModel, 7, 3, 0, 0},
        {"without the extension", kBase, 7, 3, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = Defaulted(c.model);
        s->SetPaperSource(c.source, 0);
        s.Put<int>(336, c.media);
        s.Put<short>(334, 1);
        // Both bits are added to whatever the words already hold, so the other flags of the
        // defaults stay valid during the merge.
        s.Put<DWORD>(460, s.At<DWORD>(460) | 0x400);
        s.Put<DWORD>(456, s.At<DWORD>(456) | 0x400);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, 0)), 1);
        EXPECT_EQ(s.At<DWORD>(460) & 0x400, c.jobAfter) << c.what;
        EXPECT_EQ(s.At<DWORD>(456) & 0x400, c.optionAfter) << c.what;
    }
}

TEST(MergeFlags, OptionWordBit16) {
    // Bit 0x10 is derived anew in each merge: option 1 sets it, 0x101 does not because of 0x100,
    // and a 0x10 that is already there without option 1 is cleared.
    for (const auto& [option, bitAfter] : std::vector<std::pair<DWORD, DWORD>>{{1, 0x10}, {0x101, 0}, {0, 0}, {0x10, 0}}) {
        Settings s = Defaulted(kBase);
        s.Put<DWORD>(468, option);
        EXPECT_EQ(MergeInto(s, ForeignFrom(s, 0)), 1);
        EXPECT_EQ(s.At<DWORD>(468) & 0x10, bitAfter) << option;
    }
}

// Every condition of the option bit 512 on its own.
TEST(MergeFlags, OptionFlag512) {
    // Every row starts from a record in which all conditions hold and changes one thing, so a row
    // that ends at 0 names its own reason.
    const struct {
        const char* what;
        const wchar_t* model;
        std::function<void(CDevMode&)> change;
        int on;
    } cases[] = {
        {"every condition holds", kMergeModel, [](CDevMode&) {}, 1},
        {"a model without it", kBase, [](CDevMode&) {}, 0},
        {"colour-adjustment method 6", kMergeModel, [](CDevMode& r) { r.SetColorAdjustMethod(6); }, 0},
        {"monochrome", kMergeModel, [](CDevMode& r) { r.SetColorModeWord(0); }, 0},
        {"the second colour kind", kMergeModel, [](CDevMode& r) { r.SetColorModeWord(2); }, 0},
        {"a print mode that refuses it", kMergeModel, [](CDevMode& r) { r.SetPrintModeId(2); }, 0},
        {"a poster with option 2", kMergeModel, [](CDevMode& r) {
             // Negative values mean a poster, and the poster options count only then: 2 and 8
             // switch the flag off, 4 does not. With two pages per sheet the same option 2 has no
             // effect.
             r.SetMultiPageWord(-1);
             r.SetPosterFlags(2);
         }, 0},
        {"a poster with option 8", kMergeModel, [](CDevMode& r) {
             r.SetMultiPageWord(-2);
             r.SetPosterFlags(8);
         }, 0},
        {"a poster with other options", kMergeModel, [](CDevMode& r) {
             r.SetMultiPageWord(-2);
             r.SetPosterFlags(4);
         }, 1},
        {"pages per sheet with option 2", kMergeModel, [](CDevMode& r) {
             r.SetMultiPageWord(2);
             r.SetPosterFlags(2);
         }, 1},
        {"the watermark on", kMergeModel, [](CDevMode& r) { r.ChangeWatermarkStyleWord(1, 1); }, 0},
        {"the option word's bit 1", kMergeModel, [](CDevMode& r) { r.ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1); }, 0},
        {"duplex", kMergeModel, [](CDevMode& r) { r.SetDuplex(DMDUP_VERTICAL); }, 0},
        {"print preview", kMergeModel, [](CDevMode& r) { r.ChangeJobOptions(dmflags::job::kPreview, 1); }, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.model, c.change);
        // The flag starts as the opposite of the expected result, cleared where 1 is expected and
        // set where 0 is. A function that left it untouched would fail every row.
        s->ChangeOptionFlags(0x200, 1 - c.on);
        s->UpdateOptionFlag512();
        EXPECT_EQ(s->TestOptionFlags(0x200), c.on) << c.what;
    }
}
