// Reading one auction page of about 100 KB as the item-information job and its completion do:
// EUC-JP to code page 932, every reading step, the display page. Beside it, in the same run, one
// memmem pass over the same bytes for a marker that is not there. The counter
// memmem_passes is our time divided by one pass's time; read_passes, convert_passes and
// display_passes split it by step.

#include <benchmark/benchmark.h>
#include <string.h>
#include <time.h>

#include <chrono>
#include <random>
#include <string>

#include "core/ole_date.h"
#include "net/euc_to_sjis.h"
#include "sample_page.h"
#include "site/display_page.h"
#include "site/item_page_reader.h"

namespace {

// The thread's own CPU time: on a busy machine a step that loses the processor for a while
// must not look slower than the memmem pass beside it.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
    }
};

std::string filler(std::mt19937& rng, std::size_t bytes) {
    static const char* const kWords[] = {"動作確認済み",
                                         "送料無料",
                                         "美品",
                                         "付属品",
                                         "箱付き",
                                         "ジャンク",
                                         "ご入金確認後",
                                         "発送",
                                         "ゆうパック",
                                         "ノークレーム",
                                         "よろしく",
                                         "お願いします。",
                                         "&nbsp;",
                                         "<br>",
                                         "　",
                                         "Pentium M 1.2GHz",
                                         "Windows XP",
                                         "<b>",
                                         "</b>",
                                         "2GB",
                                         "<font color=\"#ff0000\">",
                                         "</font>"};
    std::string text;
    while (text.size() < bytes) {
        text += kWords[rng() % std::size(kWords)];
        if (rng() % 9 == 0) text += "\n";
    }
    return text;
}

// The shape of a real auction page: navigation, scripts and menus before the auction table,
// a long description and the site's footer after it.
const std::string& eucPage() {
    static const std::string page = [] {
        std::mt19937 rng(7);
        std::string html =
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">\n"
            "<title>Yahoo!オークション - ThinkPad X40 ジャンク</title>\n<script>var a = "
            "1;</script>\n"
            "</head><body bgcolor=\"#ffffff\">\n"
            "<table width=\"100%\" bgcolor=\"#ffcc33\"><tr><td><a href=\"/\">オークション "
            "トップ</a></td></tr></table>\n";
        for (int i = 0; i < 40; ++i)
            html += "<table class=\"menu\"><tr><td><a href=\"/jp/c/" + std::to_string(i) + "\">" +
                    filler(rng, 60) + "</a></td><td bgcolor=\"#dcdcdc\">" + filler(rng, 80) +
                    "</td></tr></table>\n";
        html +=
            "<table><tr><td><a href=\"/\">オークション</a> &gt; <a "
            "href=\"/jp/c/23\">コンピュータ</a> &gt; "
            "<a href=\"/jp/c/2300\">ノートパソコン</a></td></tr></table>\n"
            "<table width=\"100%\" bgcolor=\"#dcdcdc\"><tr><td><b>ThinkPad X40 "
            "ジャンク</b></td></tr></table>\n"
            "<table><tr><td><small><a href=\"/jp/v\">違反商品の申告</a></small></td></tr></table>\n"
            "<table border=\"0\" bgcolor=\"#ffe566\">\n"
            "<tr><td>出品者（<SMALL>評価</SMALL>）：</td><td><a "
            "href=\"/jp/user/pc_shop\">pc_shop</a> "
            "（<a href=\"/r\">1,234</a>）</td></tr>\n"
            "<tr><td>現在の価格：</td><td><b>12,000 円</b></td></tr>\n"
            "<tr><td>最高額入札者：</td><td><a href=\"/u\">bidder_1</a></td></tr>\n"
            "<tr><td>希望落札価格：</td><td>30,000 "
            "円</td></tr>\n<tr><td>数量：</td><td>1</td></tr>\n"
            "<tr><td>入札件数：</td><td>12</td></tr>\n<tr><td>開始価格：</td><td>1,000 "
            "円</td></tr>\n"
            "<tr><td>出品地域：</td><td>東京都</td></tr>\n<tr><td>終了日時：</td><td>1月 5日 22時 "
            "30分</td></tr>\n"
            "</table>\n<p>・ジャパンネット銀行対応 自動延長はありません。</p>\n"
            "<p><a href=\"/jp/navi\">取引ナビ</a> <a href=\"/jp/qa\">出品者への質問(0)</a></p>\n"
            "<table><tr><td> </td></tr></table>\n<table "
            "width=\"100%\"><tr><td>商品説明</td></tr>\n";
        // Sizes in UTF-8, where the Japanese text takes three bytes a character instead of two.
        while (html.size() < 105 * 1024)
            html +=
                "<tr><td class=\"desc\" align=\"left\" valign=\"top\" bgcolor=\"#ffffff\">"
                "<font size=\"2\" color=\"#333333\">" +
                filler(rng, 120) + "</font><br></td></tr>\n";
        html += "</table>\n";
        while (html.size() < 132 * 1024)
            html += "<div class=\"foot\"><a href=\"/help\">" + filler(rng, 100) + "</a></div>\n";
        html += "</body></html>\n";
        return sorvikan::bench::utf8ToEucJp(html);
    }();
    return page;
}

void ReadItemPageAgainstMemmem(benchmark::State& state) {
    const std::string& euc = eucPage();
    const sorvikan::core::OleDate now = sorvikan::core::OleDate::fromParts(2026, 12, 20, 12, 0, 0);
    std::string page;
    Clock::duration convertTime{}, readTime{}, displayTime{}, memmemTime{};
    bool readAll = true;
    for (auto _ : state) {
        auto t0 = Clock::now();
        sorvikan::net::EucToSjis(euc, page);
        auto t1 = Clock::now();
        auto reading = sorvikan::site::readItemPage(page, now);
        auto t2 = Clock::now();
        std::string shown = sorvikan::site::prepareDisplayPage(
            page, "http://page3.auctions.sorvikan.test/jp/auction/");
        benchmark::DoNotOptimize(shown.data());
        auto t3 = Clock::now();
        const void* hit = memmem(euc.data(), euc.size(), "<div id=\"missing\">", 18);
        benchmark::DoNotOptimize(hit);
        auto t4 = Clock::now();
        convertTime += t1 - t0;
        readTime += t2 - t1;
        displayTime += t3 - t2;
        memmemTime += t4 - t3;
        readAll = readAll && reading.Description.size() > 100 && reading.EndTime.isValid();
    }
    if (!readAll) state.SkipWithError("the page was not read whole");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * euc.size()));
    state.counters["page_bytes"] = static_cast<double>(euc.size());
    auto passes = [&](Clock::duration part) {
        return std::chrono::duration<double>(part) / std::chrono::duration<double>(memmemTime);
    };
    // The reader alone, and each step around it, in passes of the same memmem.
    state.counters["read_passes"] = passes(readTime);
    state.counters["convert_passes"] = passes(convertTime);
    state.counters["display_passes"] = passes(displayTime);
    state.counters["memmem_passes"] = passes(convertTime + readTime + displayTime);
}
BENCHMARK(ReadItemPageAgainstMemmem);

// The three parts alone, to see where the time goes.
void PartConvert(benchmark::State& state) {
    std::string page;
    for (auto _ : state) {
        sorvikan::net::EucToSjis(eucPage(), page);
        benchmark::DoNotOptimize(page.data());
    }
}
void PartRead(benchmark::State& state) {
    const std::string page = sorvikan::net::EucToSjis(eucPage());
    const auto now = sorvikan::core::OleDate::fromParts(2026, 12, 20, 12, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(sorvikan::site::readItemPage(page, now).Description.data());
}
void PartDisplay(benchmark::State& state) {
    const std::string page = sorvikan::net::EucToSjis(eucPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            sorvikan::site::prepareDisplayPage(page, "http://x/jp/auction/").data());
}
BENCHMARK(PartConvert);
BENCHMARK(PartRead);
BENCHMARK(PartDisplay);

}  // namespace
