// One full screen (1280×900) of the two-line list with thumbnails, painted into an offscreen
// picture, beside a baseline from the same run: the same screen of a plain table (the same
// texts in a standard item model with Qt's default delegate, no pictures). ms_per_frame is the
// list's own time per frame (the target is under 16 ms, one frame at 60 per second);
// paint_ratio is the list's time divided by the baseline's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <chrono>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "ui/auction_list_model.h"
#include "ui/main_window.h"

namespace {

using namespace sorvikan;
using Clock = std::chrono::steady_clock;

constexpr int kAuctions = 10000;

std::string jpeg(int seed) {
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((seed * 37) % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes.toStdString();
}

void ListPaintAgainstPlainTable(benchmark::State& state) {
    auto clock =
        std::make_shared<core::FakeClock>(std::chrono::system_clock::from_time_t(1'714'500'000));
    core::CVeltoDoc doc;
    const core::OleDate now = clock->nowLocal();
    for (int i = 0; i < kAuctions; ++i) {
        core::AucItem* item =
            doc.insertAuction(doc.createAuction({"a" + std::to_string(100000 + i)}));
        item->EndTime = now.addSeconds(600 + i * 37);
        item->Title = "\x83\x4a\x83\x81\x83\x89 title " + std::to_string(i);  // "カメラ"
        item->CurrentPrice = 1000 + (i * 31) % 50000;
        item->setThumbnail(jpeg(i % 20));
    }
    core::MemorySettings settings;
    settings.setInt("MainView", "ViewLinesPerAuction", static_cast<int>(ui::ListLayout::TwoLines));
    ui::MainWindow window(doc, clock, settings, nullptr);
    QTableView& list = window.listView();
    list.resize(1280, 900);
    list.show();
    QApplication::processEvents();

    QStandardItemModel plain(40, window.model().columnCount());
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < plain.columnCount(); ++column)
            plain.setItem(row, column,
                          new QStandardItem(static_cast<QAbstractItemModel&>(window.model())
                                                .data(window.model().index(row + 1, column))
                                                .toString()));
    QTableView baseline;
    baseline.setModel(&plain);
    baseline.resize(1280, 900);
    baseline.verticalHeader()->setDefaultSectionSize(list.verticalHeader()->defaultSectionSize());
    baseline.show();
    QApplication::processEvents();

    QImage frame(1280, 900, QImage::Format_ARGB32_Premultiplied);
    Clock::duration listTime{}, baseTime{};
    std::int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        list.viewport()->render(&frame);
        auto t1 = Clock::now();
        baseline.viewport()->render(&frame);
        auto t2 = Clock::now();
        listTime += t1 - t0;
        baseTime += t2 - t1;
        ++frames;
    }
    const double ms = std::chrono::duration<double, std::milli>(listTime).count();
    state.counters["ms_per_frame"] = frames ? ms / static_cast<double>(frames) : 0.0;
    state.counters["paint_ratio"] = static_cast<double>(listTime.count()) /
                                    std::max<double>(1.0, static_cast<double>(baseTime.count()));
}
BENCHMARK(ListPaintAgainstPlainTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
