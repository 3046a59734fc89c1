// Enciphered copies of the XML files beside the executable.
//
// CEncryption is what CBaseXML and the catalogue readers load and save through. CDefaultEncryption keeps
// an enciphered copy as a file of its own: the plain file's path followed by GetFileSuffix(), holding
//     8 bytes   "VWENC01\0" (the mark by which Load recognises an enciphered file)
//     the rest  the document's text (UTF-16) protected by the system's data protection
//               (CryptProtectData, machine scope: the files beside the executable serve every user)
// There is no key of our own: the system keeps it. Whether copies are written at all is
// CAppSettings::EncryptionEnabled(); reading an enciphered file works either way.
#pragma once

#include <wan/wan_export.h>

#include <windows.h>
#include <msxml2.h>

#include <string>

class CEncryption
{
public:
    virtual ~CEncryption() = default;

    virtual const char* GetFileSuffix() const = 0;

    // Loads path, plain or enciphered (recognised by its mark). With bTryCopy, a missing path is looked
    // for as its enciphered copy. A non-negative result is success.
    virtual HRESULT Load(IXMLDOMDocument* document, const char* path, bool bTryCopy) = 0;
    // Writes the document enciphered: beside path as its copy (bCopy) or over path itself. The rewrite
    // is atomic.
    virtual HRESULT Save(IXMLDOMDocument* document, const char* path, bool bCopy) = 0;
};

class CDefaultEncryption : public CEncryption
{
public:
    const char* GetFileSuffix() const override { return ".enc"; }

    HRESULT Load(IXMLDOMDocument* document, const char* path, bool bTryCopy) override;
    HRESULT Save(IXMLDOMDocument* document, const char* path, bool bCopy) override;
    HRESULT LoadW(IXMLDOMDocument* document, const wchar_t* path, bool bTryCopy);

    // Whether the last successful Load read an enciphered file.
    bool LoadedEnciphered() const { return m_bLoadedEnciphered; }

private:
    bool m_bLoadedEnciphered = false;
};
