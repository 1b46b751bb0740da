#pragma once

// The main window.
//
// How input flows: the user types a key into Edit_SearchKey and presses 查询 (Button1), or Enter
// once the key box has had the focus. Button1Click reads the calorie table back from the hidden
// box Memo_Data, searches it with the key box's text, and puts the result lines into Memo_show.
// The link labels and two buttons hand fixed web addresses to the system's browser; Button3 and
// the close box end the program.

#include "form.h"
#include "ui_Unit1.h"

#include <cstddef>
#include <functional>

namespace tandrel::ui {
class SkinData;
}

class TForm1 : public tandrel::ui::Form, private Ui::TForm1 {
public:
    // Opens an address; the window never looks at the result. Tests pass a recorder.
    using Opener = std::function<void(QWidget* owner, const QString& address)>;

    explicit TForm1(QWidget* parent = nullptr);
    TForm1(Opener opener, QWidget* parent);
    ~TForm1() override;

    // Handlers, named after control and event. Each runs to its end on the UI thread.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Label5Click();
    void Label6Click();
    void Edit_SearchKeyDblClick();
    void Edit_SearchKeyEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWindowFont();
    void setFrame();
    void fillContent();
    void setLook();
    void colourLinks();
    void connectHandlers();
    void setTabOrder();
    void setTextRules();
    void openVersioned(const char* site, const char* path);
    void tellScreenReaders();
    void describeResults(bool editedSince);
    bool linkMouse(QObject* link, QEvent* event);

    tandrel::ui::SkinData* SkinData1 = nullptr;
    QLabel* StatusPanel = nullptr;
    Opener m_open;
    // The link that took the last press, unless that press was a double-click's second.
    QObject* m_linkPressed = nullptr;
    // How the last query ended, as a screen reader is told it; empty before the first.
    QString m_outcome;
    bool m_fillingResults = false;
};

// The global that names the main window, one variable per form as in the form-based toolkits this
// window's design comes from, so code outside the form can reach it. main() points it at the
// window it creates; it is null before then and owns nothing. The form's own code never reads it.
extern TForm1* Form1;
