// CTokenizeString: splits a text at a set of delimiter characters, one token at a time. It serves AT
// answers (8-bit) and names from the message viewer (wide, through the W members).
//
// Rules, for both widths:
// - A delimiter ends a token, so two adjacent delimiters give an empty token between them, a leading
//   delimiter an empty first token and a trailing one an empty last token; an empty text has no token.
// - With consecutive delimiters treated as one (the merge flag), delimiters at the start, at the end and
//   in runs give no empty tokens.
// - GetNext(delimiters) takes the token that begins at the current position. Non-null delimiters
//   become the set for this and the later calls; an empty set makes the rest of the text one token.
//   Null keeps the set. At the end it answers null.
// - GetFirst starts again at the beginning. GetCount counts the tokens of the whole text under the
//   current set and flag, wherever the position stands.
// - GetTokenDelimiter is the delimiter that ended the token returned last; 0 when that token ended with
//   the text, or when nothing was returned.
// - FindStrStr(text) walks on from the current position to the first token that contains text, and
//   answers it (the next GetNext continues after it), or null.
//
// A returned token stays valid until the next call on the object. Not thread-safe.
#pragma once

#include <wan/wan_export.h>

#include <string>

template <typename CH> class CTokenizerCore
{
public:
    using String = std::basic_string<CH>;

    void SetString(const CH* text, const CH* delimiters)
    {
        m_text = text ? text : String();
        if (delimiters)
            m_delimiters = delimiters;
        Rewind();
    }
    void SetMerge(bool merge) { m_merge = merge; }
    void Rewind()
    {
        m_position = 0;
        m_finished = m_text.empty();
        m_lastDelimiter = 0;
    }

    const CH* Next(const CH* delimiters)
    {
        if (delimiters)
            m_delimiters = delimiters;
        m_lastDelimiter = 0;
        if (m_merge)
            m_position = SkipDelimiters(m_position);
        if (m_finished || (m_merge && m_position >= m_text.size()))
        {
            m_finished = true;
            return nullptr;
        }
        size_t end = m_delimiters.empty() ? String::npos : m_text.find_first_of(m_delimiters, m_position);
        if (end == String::npos)
        {
            m_token = m_text.substr(m_position);
            m_position = m_text.size();
            m_finished = true;
        }
        else
        {
            m_token = m_text.substr(m_position, end - m_position);
            m_lastDelimiter = m_text[end];
            m_position = end + 1;
            if (m_merge)
            {
                // The whole run belongs to this token's end, whatever set the next call brings.
                m_position = SkipDelimiters(m_position);
                m_finished = m_position >= m_text.size();
            }
        }
        return m_token.c_str();
    }

    int Count() const
    {
        CTokenizerCore copy = *this;
        copy.Rewind();
        int count = 0;
        while (copy.Next(nullptr))
            ++count;
        return count;
    }

    const CH* FindContaining(const CH* needle)
    {
        if (!needle)
            return nullptr;
        while (const CH* token = Next(nullptr))
            if (m_token.find(needle) != String::npos)
                return token;
        return nullptr;
    }

    CH LastDelimiter() const { return m_lastDelimiter; }

private:
    size_t SkipDelimiters(size_t position) const
    {
        size_t next = m_delimiters.empty() ? position : m_text.find_first_not_of(m_delimiters, position);
        return next == String::npos ? m_text.size() : next;
    }

    String m_text;
    String m_delimiters;
    String m_token;
    size_t m_position = 0;
    bool m_finished = true;
    bool m_merge = false;
    CH m_lastDelimiter = 0;
};

class CTokenizeString
{
public:
    CTokenizeString() = default;
    CTokenizeString(const char* text, const char* delimiters, bool bMergeConsecutive = false);
    CTokenizeString(const wchar_t* text, const wchar_t* delimiters, bool bMergeConsecutive = false);

    // Null delimiters keep the current set.
    void SetString(const char* text, const char* delimiters = nullptr)
    {
        m_narrow.SetString(text, delimiters);
    }
    void SetStringW(const wchar_t* text, const wchar_t* delimiters = nullptr)
    {
        m_wide.SetString(text, delimiters);
    }
    void TreatConsecutiveAsOne(bool bMerge)
    {
        m_narrow.SetMerge(bMerge);
        m_wide.SetMerge(bMerge);
    }

    const char* GetFirst()
    {
        m_narrow.Rewind();
        return m_narrow.Next(nullptr);
    }
    const char* GetNext(const char* delimiters = nullptr) { return m_narrow.Next(delimiters); }
    int GetCount() const { return m_narrow.Count(); }
    char GetTokenDelimiter() const { return m_narrow.LastDelimiter(); }
    const char* FindStrStr(const char* text) { return m_narrow.FindContaining(text); }

    const wchar_t* GetFirstW()
    {
        m_wide.Rewind();
        return m_wide.Next(nullptr);
    }
    const wchar_t* GetNextW(const wchar_t* delimiters = nullptr) { return m_wide.Next(delimiters); }
    int GetCountW() const { return m_wide.Count(); }
    wchar_t GetTokenDelimiterW() const { return m_wide.LastDelimiter(); }
    const wchar_t* FindStrStrW(const wchar_t* text) { return m_wide.FindContaining(text); }

private:
    CTokenizerCore<char> m_narrow;
    CTokenizerCore<wchar_t> m_wide;
};

inline CTokenizeString::CTokenizeString(const char* text, const char* delimiters, bool bMergeConsecutive)
{
    TreatConsecutiveAsOne(bMergeConsecutive);
    m_narrow.SetString(text, delimiters);
}

inline CTokenizeString::CTokenizeString(const wchar_t* text, const wchar_t* delimiters,
                                        bool bMergeConsecutive)
{
    TreatConsecutiveAsOne(bMergeConsecutive);
    m_wide.SetString(text, delimiters);
}
