// Opens addresses for real on an X11 desktop (Xvfb in the test run) with a stand-in `xdg-open`
// first on PATH that records the arguments it was started with. Qt's offscreen platform has no
// desktop services at all, so it cannot show what the browser would receive.

#include "cannot_run.h"
#include "tandrel/platform/shell_open.h"
#include "wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Writes each call's arguments, NUL-separated, to a file of its own.
bool installRecordingXdgOpen(const QString& dir)
{
    QFile script(dir + u"/xdg-open"_s);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\n"
                 "out='"
        + QFile::encodeName(dir)
        + "'/call-$$\n"
          "printf '%s\\0' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out.args\"\n");
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Each recorded call as its argument list, sorted. Waits up to 10 s for `count` of them, so a
// launch that never comes fails the test instead of hanging it.
std::vector<std::vector<std::string>> recordedCalls(const QString& dir, qsizetype count)
{
    const QDir calls(dir, u"*.args"_s);
    tandrel::test::waitUntil([&] { return calls.entryList(QDir::Files).size() >= count; },
        std::chrono::seconds(10), std::chrono::milliseconds(20));

    std::vector<std::vector<std::string>> result;
    for (const QString& name : calls.entryList(QDir::Files)) {
        QFile file(calls.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> args = file.readAll().split('\0');
        args.removeLast(); // after the last NUL
        result.emplace_back(args.begin(), args.end());
    }
    std::sort(result.begin(), result.end());
    return result;
}

TEST(OpenInShell, HandsXdgOpenTheAddressUnchanged)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
        TANDREL_CANNOT_RUN("needs an X display; the test run starts one on a private Xvfb");

    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    ASSERT_TRUE(installRecordingXdgOpen(bin.path()));
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));

    int argc = 1;
    char name[] = "tandrel-platform-xdg-test";
    char* argv[] = { name, nullptr };
    QApplication app(argc, argv);
    QWidget owner;

    const std::vector<std::string> addresses = {
        "https://quillmoor.example/XiaZai/?cls=12&qq=Pelvora1.0.20130320",
        "https://shop.example/t?e=U8JZp%2BDE0iGXlD6gNCFbaE%2FPFjbD0kH8Oool8Dk%3DlZDOCj2ISaJiHkTj"
        "%2B0rLGlkoMXGjtEkDn%2FNfribxUdl7dXTPyL%3DsxPFkThf4VucSmEH%2BgaKwVJ7faC9%3D",
        "https://shop.example/t?e=",
    };
    std::vector<std::vector<std::string>> expected;
    for (const std::string& address : addresses) {
        tandrel::platform::openInShell(&owner, QString::fromStdString(address));
        expected.push_back({ address });
    }
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(recordedCalls(bin.path(), std::ssize(addresses)), expected);
}

} // namespace
