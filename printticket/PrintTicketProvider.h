// The library's public COM contract as the print system sees it: the
// provider class, the PrintTicket provider interface with the method order
// the print system calls, the MSXML 6.0 class and interface ids and the
// print-ticket result codes. The platform headers at hand lack them.
#pragma once
#include <windows.h>
#include <msxml2.h>
#include <objbase.h>

// {46AC151B-8490-4531-96CC-55BF2BF19E11}: the one class the library serves.
constexpr CLSID kClsidPrintTicketProvider = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};
// {BB5116DB-0A23-4C3A-A6B6-89E5558DFB5D}
constexpr IID kIidPrintTicketProvider = {
    0xBB5116DB, 0x0A23, 0x4C3A, {0xA6, 0xB6, 0x89, 0xE5, 0x55, 0x8D, 0xFB, 0x5D}};
// MSXML 6.0: the document class and IXMLDOMDocument2.
constexpr CLSID kClsidDomDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
constexpr IID kIidXmlDomDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

constexpr HRESULT kEVersionNotSupported = static_cast<HRESULT>(0x80040001);
constexpr HRESULT kSPtConflictResolved = static_cast<HRESULT>(0x00040002);

// The provider interface. Outputs: arrays from CoTaskMemAlloc and strings
// from SysAllocString, freed by the caller; documents carry one reference
// for the caller.
struct IPrintTicketProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE printer, INT** versions, INT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE printer, INT version, DWORD* shimOptions,
                                                  DWORD* devModeFlags, INT* namespaceCount, BSTR** namespaces) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* defaultNamespace) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG sizeIn,
                                                                  DEVMODEW* devModeIn, ULONG* sizeOut,
                                                                  DEVMODEW** devModeOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG size, DEVMODEW* devMode,
                                                                  IXMLDOMDocument2* ticket) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* ticket,
                                                           IXMLDOMDocument2** capabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* ticket) = 0;
};

// The exports, bound by name by the print system.
using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
