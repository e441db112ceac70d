#pragma once

#include "Controls.h"
#include "Desktop.h"
#include "Kest4u1.h"
#include "PhraseLabel.h"
#include "Texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

// A desktop that records what the window shows and answers the file dialog
// from a script, so the window can be driven offscreen.
class FakeDesktop : public kest4::Desktop {
public:
    struct Message {
        QString text;
        std::optional<QPoint> at; // nothing: the toolkit's default position
        bool error = false;
        bool windowShown = false; // whether any window of the test was visible
    };

    void showMessage(QWidget *parent, const QString &text, std::optional<QPoint> topLeft) override {
        messages.push_back({text, topLeft, false, parent && parent->isVisible()});
        if (onMessage)
            onMessage();
    }
    void showError(QWidget *parent, const QString &text) override {
        messages.push_back({text, std::nullopt, true, parent && parent->isVisible()});
        if (onMessage)
            onMessage();
    }
    std::optional<std::string> chooseFile(QWidget *,
                                          const kest4::QuestionFileDialog &dialog) override {
        dialogs.push_back(dialog);
        if (onDialog)
            onDialog();
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front().value_or(QString());
        const bool cancel = !answers.front().has_value();
        answers.pop_front();
        if (cancel)
            return std::nullopt;
        return QFile::encodeName(answer).toStdString();
    }
    void showHelp(QWidget *, const QString &helpFile) override { helpShown << helpFile; }
    void requestEnd() override { ++endRequests; }
    std::vector<std::string> parameters() override {
        std::vector<std::string> out;
        for (const QByteArray &arg : args)
            out.push_back(arg.toStdString());
        return out;
    }
    // A path in `unreadable` is there, but the system refuses to reach it.
    kest4::FileCheck checkPhraseFile(const std::string &path) override {
        if (unreadable.contains(QFile::decodeName(QByteArray::fromStdString(path))))
            return {kest4::FileCheck::Result::Unreachable, refusal(path)};
        return real.checkPhraseFile(path);
    }
    kest4::PhraseFileRead readPhraseFile(const std::string &bytes,
                                         kest4::ReadProgress *progress) override {
        const QString path = QFile::decodeName(QByteArray::fromStdString(bytes));
        reads << path;
        if (onRead)
            onRead();
        if (unreadable.contains(path)) {
            kest4::PhraseFileRead failed;
            failed.status = kest4::PhraseFileRead::Status::Failed;
            failed.error = refusal(bytes);
            return failed;
        }
        if (readBytes)
            return kest4::readPhraseFile(bytes, nullptr, progress, kest4::Keep::Lines, {},
                                         readBytes);
        return real.readPhraseFile(bytes, progress);
    }
    // Progress that the test sees at once, and cancels when told to; with
    // `realProgressDialog` it is also shown as the real desktop shows it.
    class Progress : public kest4::LoadProgress {
    public:
        Progress(FakeDesktop &desktop, std::unique_ptr<kest4::LoadProgress> shown)
            : desktop_(desktop), shown_(std::move(shown)) {}
        bool update(std::uint64_t bytesRead, std::uint64_t fileBytes) override {
            desktop_.progress << qMakePair(bytesRead, fileBytes);
            const bool carryOn = !shown_ || shown_->update(bytesRead, fileBytes);
            if (desktop_.onProgress)
                desktop_.onProgress();
            return carryOn && !desktop_.cancelLoad;
        }

    private:
        FakeDesktop &desktop_;
        std::unique_ptr<kest4::LoadProgress> shown_;
    };
    std::unique_ptr<kest4::LoadProgress> startLoadProgress(QWidget *parent,
                                                           const QString &fileName) override {
        loads << fileName;
        return std::make_unique<Progress>(
            *this, realProgressDialog ? real.startLoadProgress(parent, fileName) : nullptr);
    }

    static std::string refusal(const std::string &path) {
        return kest4::cannotReadMessage(kest4::displayName(path), "Permission denied.");
    }

    QStringList messageTexts() const {
        QStringList out;
        for (const Message &m : messages)
            out << m.text;
        return out;
    }

    QList<Message> messages;
    QList<kest4::QuestionFileDialog> dialogs;
    std::deque<std::optional<QString>> answers; // a missing answer cancels
    std::function<void()> onDialog;
    std::function<void()> onRead;
    std::function<void()> onMessage;
    QStringList helpShown;
    QStringList reads;
    QStringList unreadable;
    QList<QByteArray> args;
    QStringList loads;                       // files whose read showed progress
    QList<QPair<quint64, quint64>> progress; // bytes read, file bytes
    std::function<void()> onProgress;
    bool cancelLoad = false;
    bool realProgressDialog = false;
    // How the file's bytes are read, when not as the real desktop reads them.
    kest4::ReadBytes readBytes;
    int endRequests = 0;

private:
    kest4::QtDesktop real;
};

inline QString fixture(const QString &name) {
    return QDir(QStringLiteral(KEST4_FIXTURES)).absoluteFilePath(name);
}

// A window on a fake desktop, shown, with its first round start done.
struct Session {
    explicit Session(QStringList args = {}, std::deque<std::optional<QString>> answers = {}) {
        desktop = std::make_shared<FakeDesktop>();
        for (const QString &arg : args)
            desktop->args << arg.toUtf8();
        desktop->answers = std::move(answers);
        window = std::make_unique<TKest4f1>(desktop);
    }
    // Parameters given as bytes, as argv holds them.
    struct Bytes {};
    Session(Bytes, QList<QByteArray> args) {
        desktop = std::make_shared<FakeDesktop>();
        desktop->args = std::move(args);
        window = std::make_unique<TKest4f1>(desktop);
    }

    // Shows the window and lets the first round start run.
    bool show() {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        return QTest::qWaitFor([&] {
            return window->laPerRt->text() != QLatin1String("xxx") || desktop->endRequests > 0;
        });
    }

    // The question file in use, its name decoded.
    QString questionFile() const {
        return QFile::decodeName(QByteArray::fromStdString(window->QuestionFile()));
    }

    QPoint messagePlace() const { return window->pos() + QPoint(200, 130); }

    std::array<QLabel *, 4> phrases() const {
        return {window->lQ1, window->lQ2, window->lQ3, window->lQ4};
    }
    std::array<QLabel *, 4> helps() const {
        return {window->laHelp1, window->laHelp2, window->laHelp3, window->laHelp4};
    }
    std::array<QLabel *, 4> ids() const {
        return {window->laDBa, window->laDBb, window->laDBc, window->laDBd};
    }
    std::array<QPushButton *, 4> buttons() const {
        return {window->Button1, window->Button2, window->Button3, window->Button4};
    }

    // The slot whose phrase begins with `start` ("right" or "wrong"), -1 if none.
    int slotStartingWith(const QString &start) const {
        for (int slot = 0; slot < 4; ++slot)
            if (phrases()[static_cast<std::size_t>(slot)]->text().startsWith(start))
                return slot;
        return -1;
    }
    int rightSlot() const {
        return slotStartingWith(window->session().targetLetter() == 'w' ? QStringLiteral("wrong")
                                                                        : QStringLiteral("right"));
    }
    int wrongSlot() const {
        return slotStartingWith(window->session().targetLetter() == 'w' ? QStringLiteral("right")
                                                                        : QStringLiteral("wrong"));
    }

    void clickButton(int slot) {
        QTest::mouseClick(buttons()[static_cast<std::size_t>(slot)], Qt::LeftButton);
    }
    void clickPhrase(int slot) {
        QTest::mouseClick(phrases()[static_cast<std::size_t>(slot)], Qt::LeftButton);
    }

    std::shared_ptr<FakeDesktop> desktop;
    std::unique_ptr<TKest4f1> window;
};
