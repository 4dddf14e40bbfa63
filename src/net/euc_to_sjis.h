#pragma once

// The site serves its pages in EUC-JP; the engine keeps text in code page 932. Pages fetched as
// text are converted right after the download and their charset declaration rewritten, so a
// page stored for display still names its code. Form values are never converted back: they
// are sent as code page 932 bytes.
//
// Text fetched by GET:  EucToSjis(body).
// Text fetched by POST: EucToSjis(body), then declareShiftJis on the result.

#include <string>
#include <string_view>

namespace sorvikan::net {

// Converts EUC-JP to code page 932 and renames every "charset=euc-jp" (this exact case) to
// "charset=x-sjis". JIS X 0208 pairs are converted by arithmetic, so rows the site uses beyond
// the standard (the NEC symbols of row 13) come out as the same characters. Half-width
// katakana (0x8E and a byte) become their one-byte form; a supplementary kanji (0x8F and two
// bytes), which code page 932 cannot show, becomes "〓". A byte that starts no valid sequence
// becomes '?' and the byte after it is read on its own; a sequence cut off by the end of the
// body is dropped. The result is never longer than the input.
std::string EucToSjis(std::string_view euc);
// The same into out, whose storage is reused.
void EucToSjis(std::string_view euc, std::string& out);

// Makes the head of a converted POST result declare Shift_JIS: a "charset=euc-jp" in any case
// before "</HEAD>" becomes "charset=Shift_JIS", otherwise a META line is put in front of
// "</HEAD>". A page without "</HEAD>" stays as it is.
void declareShiftJis(std::string& page);

}  // namespace sorvikan::net
