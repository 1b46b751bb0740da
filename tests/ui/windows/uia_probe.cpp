// A small UI Automation client, as a screen reader is one, for the window's Wine cases in
// tests/wine/wine_ui_automation_test.py: it reads the window titled Tandrel through UIA and prints
// what it finds, one line each, for the case to compare with its tables.
//
// It uses only what Wine's UIA answers: the true condition's tree walker, the Ex form of the
// property reads, and focus events. Wine stubs the control patterns, the raw and control views,
// property conditions and notification events.
//
//   uia_probe.exe tree               every element below the window, indented by depth:
//                                    control type, name, automation id, focusable, enabled
//   uia_probe.exe rules              the machine-checkable accessibility rules over every element;
//                                    exit 1 when one fails
//   uia_probe.exe description ID     the full description of the element with automation id ID
//   uia_probe.exe focus N SECONDS    prints "listening", then the first N focus changes; exit 1
//                                    when they have not all come within SECONDS
//   uia_probe.exe centre NAME        the screen point at the middle of the one element named NAME
//   uia_probe.exe place              the window's outer rectangle, frame included, and the
//                                    desktop's size: "x y width height desktop-width
//                                    desktop-height", from Win32 rather than UI Automation

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <ole2.h>
#include <string>
#include <uiautomation.h>
#include <vector>
#include <windows.h>

namespace {

// Spelt out here: not every MinGW release has them all in its headers or its uuid library.
constexpr GUID kCuiAutomation8 = { 0xe22ad333, 0xb25f, 0x460c,
    { 0x83, 0xd0, 0x05, 0x81, 0x10, 0x73, 0x95, 0xc9 } };
constexpr GUID kCuiAutomation = { 0xff48dba4, 0x60ef, 0x4201,
    { 0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e } };
constexpr GUID kIidAutomation = { 0x30cbe57d, 0xd9d0, 0x452a,
    { 0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee } };

constexpr PROPERTYID kBoundingRectangle = 30001;
constexpr PROPERTYID kIsKeyboardFocusable = 30009;
constexpr PROPERTYID kIsEnabled = 30010;
constexpr PROPERTYID kAutomationId = 30011;
constexpr PROPERTYID kIsContentElement = 30017;
constexpr PROPERTYID kValueIsReadOnly = 30046;
constexpr PROPERTYID kFullDescription = 30159;

const std::map<CONTROLTYPEID, const char*> kControlTypes = { { 50000, "Button" },
    { 50001, "Calendar" }, { 50002, "CheckBox" }, { 50003, "ComboBox" }, { 50004, "Edit" },
    { 50005, "Hyperlink" }, { 50006, "Image" }, { 50007, "ListItem" }, { 50008, "List" },
    { 50009, "Menu" }, { 50010, "MenuBar" }, { 50011, "MenuItem" }, { 50012, "ProgressBar" },
    { 50013, "RadioButton" }, { 50014, "ScrollBar" }, { 50015, "Slider" }, { 50016, "Spinner" },
    { 50017, "StatusBar" }, { 50018, "Tab" }, { 50019, "TabItem" }, { 50020, "Text" },
    { 50021, "ToolBar" }, { 50022, "ToolTip" }, { 50023, "Tree" }, { 50024, "TreeItem" },
    { 50025, "Custom" }, { 50026, "Group" }, { 50027, "Thumb" }, { 50028, "DataGrid" },
    { 50029, "DataItem" }, { 50030, "Document" }, { 50031, "SplitButton" }, { 50032, "Window" },
    { 50033, "Pane" }, { 50034, "Header" }, { 50035, "HeaderItem" }, { 50036, "Table" },
    { 50037, "TitleBar" }, { 50038, "Separator" } };

std::mutex outputLock;

std::string utf8(const std::wstring& w)
{
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(
        CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Printed as UTF-8 bytes, whatever code page the console has: the case reads them on Linux.
void say(const std::string& line)
{
    const std::lock_guard<std::mutex> hold(outputLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

template <class T> struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    T** out() { return &p; }
};

// What the rules and the tables need of one element, read once.
struct Element {
    std::string type;
    std::string name;
    std::string id;
    std::string description;
    bool focusable = false;
    bool enabled = false;
    bool content = false;
    bool readOnly = false;
    bool hasReadOnly = false;
    RECT rect {};
    int depth = 0;
    int parent = -1; // index in the list, -1 for the window
};

VARIANT property(IUIAutomationElement* e, PROPERTYID id)
{
    VARIANT v;
    VariantInit(&v);
    if (FAILED(e->GetCurrentPropertyValueEx(id, TRUE, &v)))
        VariantInit(&v);
    return v;
}

bool boolProperty(IUIAutomationElement* e, PROPERTYID id, bool* known = nullptr)
{
    VARIANT v = property(e, id);
    const bool isBool = v.vt == VT_BOOL;
    if (known)
        *known = isBool;
    const bool value = isBool && v.boolVal == VARIANT_TRUE;
    VariantClear(&v);
    return value;
}

std::string stringProperty(IUIAutomationElement* e, PROPERTYID id)
{
    VARIANT v = property(e, id);
    std::string s = v.vt == VT_BSTR && v.bstrVal ? utf8(v.bstrVal) : std::string();
    VariantClear(&v);
    return s;
}

RECT rectProperty(IUIAutomationElement* e)
{
    RECT r {};
    VARIANT v = property(e, kBoundingRectangle);
    if (v.vt == (VT_ARRAY | VT_R8) && v.parray) {
        double* d = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&d)))) {
            if (v.parray->rgsabound[0].cElements == 4) {
                r.left = static_cast<LONG>(d[0]);
                r.top = static_cast<LONG>(d[1]);
                r.right = static_cast<LONG>(d[0] + d[2]);
                r.bottom = static_cast<LONG>(d[1] + d[3]);
            }
            SafeArrayUnaccessData(v.parray);
        }
    }
    VariantClear(&v);
    return r;
}

Element read(IUIAutomationElement* e)
{
    Element out;
    CONTROLTYPEID type = 0;
    e->get_CurrentControlType(&type);
    const auto known = kControlTypes.find(type);
    out.type = known != kControlTypes.end() ? known->second : "ControlType" + std::to_string(type);
    BSTR name = nullptr;
    if (SUCCEEDED(e->get_CurrentName(&name)) && name)
        out.name = utf8(name);
    SysFreeString(name);
    out.id = stringProperty(e, kAutomationId);
    out.description = stringProperty(e, kFullDescription);
    out.focusable = boolProperty(e, kIsKeyboardFocusable);
    out.enabled = boolProperty(e, kIsEnabled);
    out.content = boolProperty(e, kIsContentElement);
    out.readOnly = boolProperty(e, kValueIsReadOnly, &out.hasReadOnly);
    out.rect = rectProperty(e);
    return out;
}

struct Session {
    Com<IUIAutomation> uia;
    Com<IUIAutomationElement> window;
};

bool open(Session& s)
{
    if (FAILED(CoCreateInstance(kCuiAutomation8, nullptr, CLSCTX_INPROC_SERVER, kIidAutomation,
            reinterpret_cast<void**>(s.uia.out())))
        && FAILED(CoCreateInstance(kCuiAutomation, nullptr, CLSCTX_INPROC_SERVER, kIidAutomation,
            reinterpret_cast<void**>(s.uia.out())))) {
        say("no UI Automation to be had");
        return false;
    }
    const HWND hwnd = FindWindowW(nullptr, L"Tandrel");
    if (!hwnd || FAILED(s.uia->ElementFromHandle(hwnd, s.window.out())) || !s.window.p) {
        say("no window titled Tandrel");
        return false;
    }
    return true;
}

// Depth first, in the provider's order; the window itself is left out.
std::vector<Element> walk(Session& s)
{
    std::vector<Element> list;
    Com<IUIAutomationCondition> all;
    Com<IUIAutomationTreeWalker> walker;
    if (FAILED(s.uia->CreateTrueCondition(all.out()))
        || FAILED(s.uia->CreateTreeWalker(all.p, walker.out())))
        return list;
    struct Frame {
        IUIAutomationElement* element;
        int depth;
        int parent;
    };
    std::vector<Frame> stack;
    IUIAutomationElement* first = nullptr;
    walker->GetFirstChildElement(s.window.p, &first);
    // Children go on the stack last first, so they come off in order.
    auto pushChildren = [&](IUIAutomationElement* child, int depth, int parent) {
        std::vector<IUIAutomationElement*> row;
        while (child) {
            row.push_back(child);
            IUIAutomationElement* next = nullptr;
            walker->GetNextSiblingElement(child, &next);
            child = next;
        }
        for (auto it = row.rbegin(); it != row.rend(); ++it)
            stack.push_back({ *it, depth, parent });
    };
    pushChildren(first, 0, -1);
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        Element e = read(f.element);
        e.depth = f.depth;
        e.parent = f.parent;
        list.push_back(e);
        IUIAutomationElement* child = nullptr;
        walker->GetFirstChildElement(f.element, &child);
        f.element->Release();
        pushChildren(child, f.depth + 1, static_cast<int>(list.size()) - 1);
    }
    return list;
}

// The automation id's last part, the control's object name: Qt gives the object names from
// the application down, dot-separated.
std::string objectName(const std::string& id)
{
    const std::size_t dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

bool sameId(const std::string& id, const std::string& name) { return objectName(id) == name; }

std::string describe(const Element& e)
{
    return e.type + " \"" + e.name + "\" " + (e.id.empty() ? "-" : objectName(e.id));
}

int tree(Session& s)
{
    for (const Element& e : walk(s)) {
        say(std::string(static_cast<std::size_t>(e.depth) * 2, ' ') + describe(e)
            + (e.focusable ? " focusable" : "") + (e.enabled ? "" : " disabled"));
    }
    return 0;
}

// The rules, with the name Accessibility Insights' engine (axe-windows) gives each where it has
// one. Each failure is printed; the exit status says whether there was one.
int rules(Session& s)
{
    const std::vector<Element> list = walk(s);
    const RECT window = rectProperty(s.window.p);
    int failures = 0;
    auto fail = [&](const char* rule, const Element& e, const std::string& why) {
        say(std::string("FAIL ") + rule + ": " + describe(e) + ": " + why);
        ++failures;
    };
    // The labels that open a page, and the fields the user reads but cannot change.
    const std::vector<std::string> links = { "Label5", "Label6" };
    const std::vector<std::string> readOnlyFields = { "Edit_Softver" };
    auto among = [](const std::vector<std::string>& ids, const std::string& id) {
        for (const std::string& i : ids) {
            if (sameId(id, i))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Element& e = list[i];
        // NameNotEmpty: a focusable element has a name.
        if (e.focusable && e.name.empty())
            fail("NameNotEmpty", e, "focusable without a name");
        // NameEmptyButElementNotKeyboardFocusable, made strict: a content element has a name.
        // A container is read through what it holds.
        if (e.content && e.name.empty() && e.type != "Group" && e.type != "Custom"
            && e.type != "Pane" && e.type != "StatusBar")
            fail("NameEmptyButElementNotKeyboardFocusable", e, "a content element without a name");
        // BoundingRectangleNotAllZeros, and BoundingRectangleContainedInParent with the window
        // as the parent: every element shows, and within the window.
        const RECT& r = e.rect;
        if (r.right <= r.left || r.bottom <= r.top)
            fail("BoundingRectangleNotAllZeros", e, "no area");
        else if (r.left < window.left || r.top < window.top || r.right > window.right
            || r.bottom > window.bottom)
            fail("BoundingRectangleContainedInParent", e,
                "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-("
                    + std::to_string(r.right) + "," + std::to_string(r.bottom)
                    + ") reaches outside the window");
        // SiblingUniqueAndFocusable / SiblingUniqueAndNotFocusable: a reader tells siblings of
        // one type apart by their names. An unnamed one is the rules above's to judge.
        for (std::size_t j = i + 1; j < list.size() && !e.name.empty(); ++j) {
            const Element& o = list[j];
            if (o.parent == e.parent && o.type == e.type && o.name == e.name)
                fail(e.focusable ? "SiblingUniqueAndFocusable" : "SiblingUniqueAndNotFocusable", o,
                    "shares its type and name with a sibling");
        }
        // The control type fits: a label that opens a page is a link; a field the user cannot
        // change says so.
        if (among(links, e.id) && e.type != "Hyperlink")
            fail("ControlTypeFits", e, "opens a page, yet is no Hyperlink");
        if (among(readOnlyFields, e.id) && e.type == "Edit" && !(e.hasReadOnly && e.readOnly))
            fail("ControlTypeFits", e, "a read-only field offered as an editable Edit");
    }
    say(std::to_string(list.size()) + " elements, " + std::to_string(failures) + " failures");
    return failures == 0 ? 0 : 1;
}

int description(Session& s, const std::string& id)
{
    for (const Element& e : walk(s)) {
        if (sameId(e.id, id)) {
            say(e.description);
            return 0;
        }
    }
    say("no element " + id);
    return 1;
}

class FocusHandler : public IUIAutomationFocusChangedEventHandler {
public:
    FocusHandler(int wanted, HANDLE done)
        : m_wanted(wanted)
        , m_done(done)
    {
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown)
            || IsEqualIID(riid, __uuidof(IUIAutomationFocusChangedEventHandler))) {
            *out = static_cast<IUIAutomationFocusChangedEventHandler*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) override
    {
        if (m_seen >= m_wanted)
            return S_OK;
        say(describe(read(sender)));
        if (++m_seen == m_wanted)
            SetEvent(m_done);
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs { 1 };
    std::atomic<int> m_seen { 0 };
    const int m_wanted;
    const HANDLE m_done;
};

int focus(Session& s, int wanted, int seconds)
{
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FocusHandler handler(wanted, done);
    if (FAILED(s.uia->AddFocusChangedEventHandler(nullptr, &handler))) {
        say("no focus events to be had");
        return 1;
    }
    say("listening");
    const bool all = WaitForSingleObject(done, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
    s.uia->RemoveFocusChangedEventHandler(&handler);
    CloseHandle(done);
    if (!all)
        say("timed out");
    return all ? 0 : 1;
}

int centre(Session& s, const std::string& name)
{
    std::vector<Element> named;
    for (const Element& e : walk(s)) {
        if (e.name == name)
            named.push_back(e);
    }
    if (named.size() != 1) {
        say(std::to_string(named.size()) + " elements named " + name);
        return 1;
    }
    const RECT& r = named[0].rect;
    say(std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2));
    return 0;
}

int place()
{
    // Screen pixels, whatever this program's own density. UI Automation gives the window's
    // client area; the frame's rectangle is the window's own.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    RECT r {};
    const HWND hwnd = FindWindowW(nullptr, L"Tandrel");
    if (!hwnd || !GetWindowRect(hwnd, &r)) {
        say("no window titled Tandrel");
        return 1;
    }
    say(std::to_string(r.left) + " " + std::to_string(r.top) + " "
        + std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + " "
        + std::to_string(GetSystemMetrics(SM_CXVIRTUALSCREEN)) + " "
        + std::to_string(GetSystemMetrics(SM_CYVIRTUALSCREEN)));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    // Focus events come on threads of UIA's own.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int status = 2;
    {
        Session s;
        if (!open(s))
            status = 1;
        else if (args.size() == 1 && args[0] == "tree")
            status = tree(s);
        else if (args.size() == 1 && args[0] == "rules")
            status = rules(s);
        else if (args.size() == 2 && args[0] == "description")
            status = description(s, args[1]);
        else if (args.size() == 3 && args[0] == "focus")
            status = focus(s, std::stoi(args[1]), std::stoi(args[2]));
        else if (args.size() == 2 && args[0] == "centre")
            status = centre(s, args[1]);
        else if (args.size() == 1 && args[0] == "place")
            status = place();
        else
            say("usage: uia_probe tree | rules | description ID | focus N SECONDS | centre NAME"
                " | place");
    }
    CoUninitialize();
    return status;
}
