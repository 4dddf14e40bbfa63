#pragma once

// A main window over a two-auction list (a1, b2) with memory settings, a fake clock and a
// password key in a scratch folder; the message box seam starts empty.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/clock.h"
#include "core/key_file_secret_protector.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace sorvikan::uitest {

class ListWindowFixture : public ::testing::Test {
protected:
    ListWindowFixture()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(1800000000))),
          m_protector(std::filesystem::path(QFile::encodeName(m_dir.path()).toStdString())) {
        for (const char* id : {"a1", "b2"})
            m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation(id)));
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        m_context.protector = &m_protector;
        ui::MessageBox::clearShown();
        ui::MessageBox::clearAnswers();
    }
    ~ListWindowFixture() override { ui::MessageBox::clearAnswers(); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    core::KeyFileSecretProtector m_protector;
    ui::AppContext m_context{m_doc, m_settings, m_clock};
    std::unique_ptr<ui::MainWindow> m_window;
};

}  // namespace sorvikan::uitest
