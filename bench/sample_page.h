/*
 * Builds a synthetic search-result page entirely in memory: sampleEucJpPage assembles UTF-8 HTML
 * rows from seeded random picks of fixed word lists, then hands the whole string to utf8ToEucJp
 * for a single iconv conversion. Because the seed is constant, each call with the same size gives
 * the same page. Conversion failure of any kind yields an empty string.
 */
#pragma once

// A search-result page as the site serves it (EUC-JP): markup, attributes and addresses in
// ASCII around Japanese titles, prices and times, about the size of a real one. Made with iconv
// so that the benchmarks need no fixture files.

#include <iconv.h>

#include <cstddef>
#include <random>
#include <string>

namespace sorvikan::bench {

inline std::string utf8ToEucJp(const std::string& utf8) {
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // EUC-JP never takes more bytes than UTF-8 for the same text, so twice the input plus slack
    // means one iconv call is enough.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(utf8.data());
    char* dst = out.data();
    std::size_t srcLeft = utf8.size(), dstLeft = out.size();
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // Any failure, including a character EUC-JP cannot hold, returns an empty string rather than a
    // partly converted page.
    if (r == static_cast<std::size_t>(-1)) return {};
    // dstLeft is the unused tail of the buffer, so cutting it leaves only the converted bytes.
    out.resize(out.size() - dstLeft);
    return out;
}

inline std::string sampleEucJpPage(std::size_t atLeast = 100 * 1024) {
    static const char* const kWords[] = {
        "新品未使用",   "ソニー",     "デジタルカメラ", "送料無料",   "美品",
        "ジャンク",     "腕時計",     "ヴィンテージ",   "限定版",     "初回生産",
        "ゲームソフト", "ブルーレイ", "ノートパソコン", "レンズ",     "箱付き",
        "動作確認済み", "即決",       "希少",           "国内正規品", "純正",
        "中古",         "着物",       "掛け軸",         "陶磁器",     "ｶﾒﾗ",
        "全角　空白",
    };
    static const char* const kLeft[] = {"残り 3日", "残り 12時間", "残り 45分", "終了"};
    std::mt19937 rng(2024);
    std::string html =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">\n"
        "<title>検索結果 - ヤフオク！</title>\n<link rel=\"stylesheet\" href=\"/css/list.css\">\n"
        "</head><body>\n<div id=\"list\"><table class=\"list\" width=\"100%\">\n";
    // The 10% margin is measured on the UTF-8 text, which shrinks when its Japanese characters are
    // converted.
    for (int row = 0; html.size() < atLeast * 11 / 10; ++row) {
        std::string title;
        for (int w = 0; w < 5; ++w) {
            if (w) title += ' ';
            title += kWords[rng() % std::size(kWords)];
        }
        // Ids fall in 100000000..999999999, so every id has nine digits.
        const unsigned id = 100000000u + static_cast<unsigned>(rng() % 900000000u);
        const unsigned price = 100u + static_cast<unsigned>(rng() % 99000u);
        html += "<tr class=\"" + std::string(row % 2 ? "odd" : "even") + "\">\n";
        html += "<td class=\"i\"><a href=\"https://page.auctions.yahoo.co.jp/jp/auction/x" +
                std::to_string(id) + "\"><img src=\"https://img.example.jp/t/" +
                std::to_string(id) + ".jpg\" width=\"96\" height=\"72\" alt=\"\"></a></td>\n";
        html += "<td class=\"t\"><a href=\"https://page.auctions.yahoo.co.jp/jp/auction/x" +
                std::to_string(id) + "\">" + title + "</a><br><small>出品者：seller" +
                std::to_string(rng() % 5000) + "（評価 " + std::to_string(rng() % 3000) +
                "）</small></td>\n";
        // Adding 1000 pads the remainder to three digits: price 12345 gives "12", "," and "1345"
        // without its first digit, "345", so "12,345円".
        html += "<td class=\"pr\">" + std::to_string(price / 1000) + "," +
                std::to_string(1000 + price % 1000).substr(1) + "円</td>\n";
        html += "<td class=\"bi\">" + std::to_string(rng() % 40) + "件</td><td class=\"ti\">" +
                kLeft[rng() % std::size(kLeft)] + "</td>\n</tr>\n";
    }
    html += "</table></div>\n<p class=\"foot\">現在の価格：合計</p></body></html>\n";
    return utf8ToEucJp(html);
}

}  // namespace sorvikan::bench
