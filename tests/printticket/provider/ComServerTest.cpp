// The library's COM exports, class factory and provider object.
#include <gtest/gtest.h>

#include "ProviderSupport.h"

namespace {

// A class the library does not serve, used to get its refusal.
constexpr CLSID kOtherClass = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x12}};

// Follows the library's life through its references: nothing held, then factories, then a provider
// alone, then nothing again. canUnloadNow is asked at each stage, so a reference leaked by one of
// the refused calls would show up as S_FALSE at the end.
TEST(ComServer, ClassObject) {
    const TicketDriver& d = Driver();
    // A recognisable value that is never dereferenced. It shows whether a call wrote to out: an
    // unknown class leaves it alone, a refused interface sets it to null.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(d.getClassObject(kOtherClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    // A refused interface leaves no factory behind.
    EXPECT_EQ(d.getClassObject(kClsidPrintTicketProvider, kIidPrintTicketProvider, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(d.canUnloadNow(), S_OK);
    EXPECT_EQ(d.getClassObject(kClsidPrintTicketProvider, IID_IClassFactory, nullptr), E_POINTER);
    ComRef<IUnknown> unknown;
    ASSERT_EQ(d.getClassObject(kClsidPrintTicketProvider, IID_IUnknown, reinterpret_cast<void**>(unknown.Put())), S_OK);
    auto factory = unknown.As<IClassFactory>(IID_IClassFactory);
    ASSERT_TRUE(factory);
    // The class object is the factory and not the provider, so asking it for the provider's
    // interface has to fail.
    EXPECT_FALSE(unknown.As<IPrintTicketProvider>(kIidPrintTicketProvider));
    // A live factory keeps the library.
    EXPECT_EQ(d.canUnloadNow(), S_FALSE);
    // Needed only as a non-null outer object, to ask for aggregation; any IUnknown would do.
    ComRef<IUnknown> outer;
    ASSERT_EQ(d.getClassObject(kClsidPrintTicketProvider, IID_IUnknown, reinterpret_cast<void**>(outer.Put())), S_OK);
    void* instance = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(factory->CreateInstance(outer.get(), kIidPrintTicketProvider, &instance), CLASS_E_NOAGGREGATION);
    // Without an outer object the call gets as far as the interface, which a provider does not
    // have; the output must then be null.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &instance), E_NOINTERFACE);
    EXPECT_EQ(instance, nullptr);
    ComRef<IPrintTicketProvider> provider;
    ASSERT_EQ(factory->CreateInstance(nullptr, kIidPrintTicketProvider, reinterpret_cast<void**>(provider.Put())), S_OK);
    EXPECT_TRUE(provider.As<IUnknown>(IID_IUnknown));
    EXPECT_FALSE(provider.As<IClassFactory>(IID_IClassFactory));
    // All three factory references go first, so that the provider alone can account for the next
    // S_FALSE.
    unknown.Reset();
    factory.Reset();
    outer.Reset();
    // A live provider keeps it too.
    EXPECT_EQ(d.canUnloadNow(), S_FALSE);
    provider.Reset();
    EXPECT_EQ(d.canUnloadNow(), S_OK);
}

// LockServer counts for the library and not for the factory it is called on: each factory is
// released before the question is asked, and the locks are undone through new ones. The count goes
// 2, 1, 0, and the library may be unloaded only at 0.
TEST(ComServer, Locks) {
    const TicketDriver& d = Driver();
    {
        ComRef<IClassFactory> factory;
        ASSERT_EQ(d.getClassObject(kClsidPrintTicketProvider, IID_IClassFactory, reinterpret_cast<void**>(factory.Put())),
                  S_OK);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        // With no object left, the S_FALSE that follows can come only from the locks.
        factory.Reset();
        EXPECT_EQ(d.canUnloadNow(), S_FALSE);
        ASSERT_EQ(d.getClassObject(kClsidPrintTicketProvider, IID_IClassFactory, reinterpret_cast<void**>(factory.Put())),
                  S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
        factory.Reset();
        // One of the two locks is still held. A server that kept a mere locked flag would answer
        // S_OK here.
        EXPECT_EQ(d.canUnloadNow(), S_FALSE);
        ASSERT_EQ(d.getClassObject(kClsidPrintTicketProvider, IID_IClassFactory, reinterpret_cast<void**>(factory.Put())),
                  S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    }
    // Asked outside the block, because the last factory is released only when its scope ends.
    EXPECT_EQ(d.canUnloadNow(), S_OK);
}

// Uses a provider that was never bound, as these answers do not depend on a printer.
TEST(ComServer, VersionsAndNamespaces) {
    ComRef<IPrintTicketProvider> provider = NewProvider(Driver());
    ASSERT_TRUE(provider);
    // Counts from here to the end of the test, so each array handed out must be freed by the
    // caller before the final check.
    TaskMemoryCount memory;
    // The handle given here, whatever the provider is bound to.
    for (HANDLE printer : {Printer(), static_cast<HANDLE>(nullptr)}) {
        INT* versions = nullptr;
        INT count = 0;
        ASSERT_EQ(provider->GetSupportedVersions(printer, &versions, &count), S_OK);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(versions[0], 1);
        CoTaskMemFree(versions);
    }
    INT count = 0;
    // Leaves out only the array; the handle and the count are valid.
    EXPECT_EQ(provider->GetSupportedVersions(Printer(), nullptr, &count), E_INVALIDARG);
    Bstr device;
    ASSERT_EQ(provider->QueryDeviceNamespace(device.Put()), S_OK);
    EXPECT_STREQ(device.c_str(), kTestPrivateUri);
    device.Put();
    EXPECT_EQ(provider->QueryDeviceNamespace(nullptr), E_INVALIDARG);
    EXPECT_EQ(memory.live(), 0);
}

// Takes one provider through a good binding, a refused one and a good one again, which shows that
// a refusal drops the earlier printer but does not keep the provider from being bound anew.
TEST(ComServer, BindPrinter) {
    ComRef<IPrintTicketProvider> provider = NewProvider(Driver());
    ASSERT_TRUE(provider);
    ComRef<IXMLDOMDocument2> capabilities;
    // Starts at 7 so that the 0 expected below must have been written by the call.
    DWORD shim = 7, flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    {
        // The inner scope limits the count to what this binding hands out.
        TaskMemoryCount memory;
        ASSERT_EQ(provider->BindPrinter(Printer(), 1, &shim, &flags, &count, &namespaces), S_OK);
        EXPECT_EQ(shim, 0u);
        EXPECT_NE(flags, 0u);
        ASSERT_EQ(count, 2);
        // The order matters: the driver's private namespace comes first.
        EXPECT_STREQ(namespaces[0], kTestPrivateUri);
        EXPECT_NE(namespaces[1], nullptr);
        // The caller owns both the strings and the array, and the strings must go first because
        // the array holds their pointers.
        for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        EXPECT_EQ(memory.live(), 0);
    }
    // Kept because later calls write to flags again; binding with version 0 must give the same
    // value.
    const DWORD modelFlags = flags;
    // Version 2 is refused and leaves no printer bound: no settings, so no
    // record, and capabilities without the printer's snapshot.
    EXPECT_EQ(provider->BindPrinter(Printer(), 2, &shim, &flags, &count, &namespaces), kEVersionNotSupported);
    ComRef<IXMLDOMDocument2> ticket = LoadXml(EmptyTicketXml());
    Conversion unbound = ToDevMode(provider.get(), ticket.get(), DefaultRecord());
    EXPECT_EQ(unbound.result, E_FAIL);
    EXPECT_TRUE(unbound.nullOut);
    // A null ticket is allowed here, and the call works without a printer too, unlike the
    // conversion above.
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, capabilities.Put()), S_OK);
    EXPECT_TRUE(IsPrintSchema(capabilities.get(), L"PrintCapabilities"));
    EXPECT_TRUE(OnlyFixedKeywords(ParseXml(XmlText(capabilities.get()))));
    // Everything but the missing shim pointer is valid, so the refusal can only be due to it.
    EXPECT_EQ(provider->BindPrinter(Printer(), 1, nullptr, &flags, &count, &namespaces), E_INVALIDARG);
    // Versions 0 and below pass.
    ASSERT_EQ(provider->BindPrinter(Printer(), 0, &shim, &flags, &count, &namespaces), S_OK);
    EXPECT_EQ(flags, modelFlags);
    for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, capabilities.Put()), S_OK);
    EXPECT_TRUE(IsPrintSchema(capabilities.get(), L"PrintCapabilities"));
}

// Each call has one wrong argument and valid others, so every E_INVALIDARG belongs to that
// argument. The provider is bound, which rules out a missing printer as the cause.
TEST(ComServer, Refusals) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    ComRef<IXMLDOMDocument2> ticket = LoadXml(EmptyTicketXml());
    std::vector<BYTE> record = DefaultRecord();
    // Points into record, which must stay alive and keep its size while devMode is used.
    auto* devMode = reinterpret_cast<DEVMODEW*>(record.data());
    ULONG size = 0;
    DEVMODEW* out = nullptr;
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), 0, devMode, &size, &out), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), 1016, nullptr, &size, &out), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(nullptr, 1016, devMode, &size, &out), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), 1016, devMode, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(0, devMode, ticket.get()), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(1016, nullptr, ticket.get()), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(1016, devMode, nullptr), E_INVALIDARG);
    // The null output is what is refused: a null ticket alone is accepted by this method, as
    // BindPrinter shows.
    EXPECT_EQ(provider->GetPrintCapabilities(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_INVALIDARG);
    // A ticket that needs no change is still answered as resolved.
    ASSERT_EQ(provider->ValidatePrintTicket(ticket.get()), kSPtConflictResolved);
    EXPECT_EQ(provider->ValidatePrintTicket(ticket.get()), kSPtConflictResolved);
}

}  // namespace
