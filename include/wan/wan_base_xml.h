// CBaseXML: the base of the readers of the XML files beside the executable (operator connection
// parameters, the user device file, the operator-name table). It owns the document of one reading: load
// (plain or enciphered), find the reader's element, hand it over, release.
//
// Finding a reader's element (RetrieveXmlElement). A reader sets a file name, an element name, a version
// and a key. The file is the file name itself when it holds a path, else that name in the executable's
// directory. When the reader has a version, the document element must carry it in its "version"
// attribute. The reader's element is the first element, at any depth and in document order, that has the
// element name and whose "key" attribute (or, without one, its "id" attribute) equals the key, letters
// compared without case:
//
//     <networks version="1.0.0">
//         <network key="26201"><apn>internet.t-d1.de</apn></network>
//     </networks>
//
// A missing file, a file that is not well formed, a wrong version or no such element answer false and
// log the reason; none of them is an error of the program.
//
// An object is used by one thread at a time. The document lives from a load to ReleaseXMLDocument (or
// the destructor); COM is held initialised on the loading thread for that time.
#pragma once

#include <wan/wan_com_ptr.h>
#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <windows.h>
#include <ole2.h>
#include <msxml2.h>

#include <memory>
#include <vector>

class CComInitScope;
class CDefaultEncryption;
class CEncryption;

class WAN_API CBaseXML
{
public:
    CBaseXML();
    CBaseXML(const char* fileName, const char* elementName, const char* version);
    // Copies the reader's settings, not its document.
    CBaseXML(const CBaseXML& other);
    CBaseXML& operator=(const CBaseXML& other);
    virtual ~CBaseXML();

    // Non-zero when the document was loaded. Without an encryption object the file is read as plain
    // XML; with one, through it (enciphered copies included).
    virtual BOOL LoadXMLFromFileW(const wchar_t* path, CEncryption* encryption = nullptr);
    virtual BOOL LoadXMLFromFile(const char* path, CEncryption* encryption = nullptr);
    // Writes the loaded document to path as plain XML, atomically.
    virtual BOOL SaveXMLToFile(const char* path);
    // When encryption is enabled (CAppSettings), writes the loaded document's enciphered copy beside
    // path, unless the document was itself read from an enciphered file. Non-zero unless a needed write
    // failed.
    virtual BOOL EncryptXML(const char* path);
    // Loads from a variant: a file path or URL text, an array of bytes, or a stream.
    virtual BOOL LoadXMLFromVariant(VARIANT source);
    // Reads the reader's element; the base reads nothing and answers false.
    virtual bool RetrieveXmlElementContent(IXMLDOMElement* element);
    // Writes the reader's fields into its element; the base writes nothing and answers false.
    virtual bool UpdateXmlElementContent(IXMLDOMElement* element);

    // The executable's directory, without a final separator.
    static CString GetExeDir();
    // The application's directory: the executable's.
    static CString GetAppDirEx();

    void ReleaseXMLDocument();
    IXMLDOMDocument* GetXMLDocument() const { return m_pDocument.Get(); }

    // Loads the reader's file, finds its element for the key and hands it to RetrieveXmlElementContent;
    // answers what that answered, false when the element was not found. The document is released again.
    bool RetrieveXmlElement();

    // The first element named name below parent (the whole document when parent is null), at any depth.
    BOOL LocateElementByName(IXMLDOMElement* parent, const char* name, IXMLDOMElement** element);
    // The text of that element; text is left as it was when there is none.
    BOOL GetTextElementString(IXMLDOMElement* parent, const char* name, CString& text);
    // The attribute's text; value is left as it was when the attribute is absent.
    BOOL GetElementAttributeString(IXMLDOMElement* element, const char* attribute, CString& value);
    // Every element named name below parent (the whole document when parent is null), in document order.
    std::vector<TComPtr<IXMLDOMElement>> GetElementsByName(const char* name,
                                                           IXMLDOMElement* parent = nullptr);

    void SetFileName(const char* fileName) { m_strFileName = fileName; }
    void SetElementName(const char* elementName) { m_strElementName = elementName; }
    void SetVersion(const char* version) { m_strVersion = version; }
    void SetKey(const char* key) { m_strKey = key; }
    const CString& GetFileName() const { return m_strFileName; }
    const CString& GetKey() const { return m_strKey; }
    // The file that the reader's file name stands for.
    CString GetFilePath() const;

protected:
    CString m_strFileName;
    CString m_strElementName;
    CString m_strVersion;
    CString m_strKey;

private:
    BOOL Loaded(HRESULT hr, TComPtr<IXMLDOMDocument> document, bool bEnciphered);
    TComPtr<IXMLDOMElement> FindKeyedElement();

    std::unique_ptr<CComInitScope> m_pComScope;
    TComPtr<IXMLDOMDocument> m_pDocument;
    bool m_bLoadedEnciphered = false;
    std::unique_ptr<CDefaultEncryption> m_pEncryption;
};
