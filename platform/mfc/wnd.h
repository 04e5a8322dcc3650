// CWnd: a window without a window system, and the DCs that draw on it.
//
// Usage:
//   class CMyView : public CWnd {
//   protected:
//       void OnPaint() override { CPaintDC dc(this); CRect rc; GetClientRect(&rc); dc.FillSolidRect(rc, RGB(255, 255, 255)); }
//       void OnLButtonDown(UINT flags, CPoint pt) override { GetOwner()->SendMessage(0x4C9, 0, MAKELPARAM(pt.x, pt.y)); }
//   };
//   CWnd owner; owner.Create(nullptr, CRect(0, 0, 800, 600));
//   CMyView view; view.Create(&owner, CRect(0, 0, 320, 240));
//   view.SendMouse(WM_LBUTTONDOWN, 10, 20);       // inject a tap
//   owner.GetMessages();                           // what the view sent its owner
//   view.SaveAsPng("map.png");                     // paints when invalid, writes the picture
//   view.PaintTo(cr);                              // or paint on a host's Cairo context
//
// A window has a client size, a parent (also its owner unless SetOwner names
// another) and an off-screen picture of its client size (none for a size of
// zero or above 2^28 pixels; drawing then goes nowhere). Messages reach the
// virtual handlers through WindowProc, the window's message map; handlers for
// other messages (the framework's ON_MESSAGE) are installed with
// vSetMessageHandler. Every message sent or posted to a window is recorded in
// its queue, which the host or a test reads; posted messages are dispatched
// when the host calls DispatchPosted. Timers are driven by the caller through
// FireTimers. Nothing blocks.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"
#include "kvrtk/platform/win/win.h"

KVRTK_API_BEGIN

typedef UINT_PTR WPARAM;
typedef INT_PTR LPARAM;
typedef INT_PTR LRESULT;

#ifndef MAKELPARAM
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)((((DWORD)(WORD)(l)) | ((DWORD)(WORD)(h)) << 16)))
#endif
#ifndef LOWORD
#define LOWORD(l) ((WORD)(((DWORD)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD)(l)) >> 16) & 0xffff))
#endif
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_USER = 0x0400;
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// One message as a window received it.
struct stWndMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool posted = false;
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Creates the window at rect (in the parent's client coordinates; its
    // size is the client size). FALSE when already created.
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id = 0);
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = 0) { return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id); }
    virtual BOOL DestroyWindow();
    // Non-null while the window exists.
    HWND GetSafeHwnd() const { return m_created ? reinterpret_cast<HWND>(const_cast<CWnd*>(this)) : nullptr; }
    BOOL IsWindow() const { return m_created ? TRUE : FALSE; }

    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;  // in the parent's client coordinates
    // Moves and resizes; a new size gives a new (white) picture and WM_SIZE.
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
    void MoveWindow(const RECT& r, BOOL repaint = TRUE) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint); }
    CWnd* GetParent() const { return m_parent; }
    // The window that receives notifications: the owner set, else the parent.
    CWnd* GetOwner() const { return m_owner ? m_owner : m_parent; }
    void SetOwner(CWnd* owner) { m_owner = owner; }
    UINT GetDlgCtrlID() const { return m_id; }
    void SetWindowText(const CString& text) { m_text = text; }
    void GetWindowText(CString& text) const { text = m_text; }
    CString strGetWindowText() const { return m_text; }
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const { return m_visible ? TRUE : FALSE; }
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return m_enabled ? TRUE : FALSE; }
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const { return m_font; }
    void ClientToScreen(LPPOINT p) const;
    void ScreenToClient(LPPOINT p) const;

    // Painting: Invalidate marks the window for painting, UpdateWindow paints
    // it now when marked (WM_PAINT), RedrawWindow does both.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow();
    BOOL bIsInvalid() const { return m_invalid ? TRUE : FALSE; }
    // Paints the window on a host's Cairo context (its client area at the
    // context's origin) and leaves the off-screen picture untouched.
    BOOL PaintTo(cairo_t* cr);
    // Paints when invalid, then writes the client picture as PNG.
    BOOL SaveAsPng(const std::string& path);
    // The client picture (null when the window has none).
    CBitmap* pGetPicture() { return m_picture.bIsCreated() ? &m_picture : nullptr; }
    // The host context while PaintTo runs, else null.
    cairo_t* pGetPaintTarget() const { return m_hostCr; }
    // Colour of a client pixel of the picture (CLR_INVALID outside).
    COLORREF GetPixel(int x, int y) const { return m_picture.GetPixel(x, y); }

    // DC on the window's client area (the host context during PaintTo).
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Dispatches the posted messages not yet dispatched, in order; returns their count.
    int DispatchPosted();
    const std::vector<stWndMessage>& GetMessages() const { return m_messages; }
    void ClearMessages();
    // Installs the handler of one message (ON_MESSAGE); an empty one removes it.
    void vSetMessageHandler(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);
    // Injects a mouse message at a client point (flags: MK_LBUTTON...).
    LRESULT SendMouse(UINT message, int x, int y, UINT flags = 0) {
        return SendMessage(message, flags, MAKELPARAM(x, y));
    }

    // Timers, driven by the caller.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unusedProc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    BOOL bHasTimer(UINT_PTR id) const { return m_timers.count(id) ? TRUE : FALSE; }
    // Advances the window's clock; every timer that falls due gets WM_TIMER
    // (once per call, however many periods passed). Returns the count fired.
    int FireTimers(UINT elapsedMs);

    CWnd* SetCapture();
    static BOOL ReleaseCapture();
    static CWnd* GetCapture();

    // The window's message map: routes a message to its handler.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Copies an off-screen picture of the client size to dc, or, when dc is
    // null, to the window's own surface (nothing before the window exists).
    void vCopyPicture(CDC& picture, CDC* dc);
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy) { (void)type, (void)cx, (void)cy; }
    virtual void OnLButtonDown(UINT flags, CPoint pt) { (void)flags, (void)pt; }
    virtual void OnLButtonUp(UINT flags, CPoint pt) { (void)flags, (void)pt; }
    virtual void OnLButtonDblClk(UINT flags, CPoint pt) { (void)flags, (void)pt; }
    virtual void OnRButtonDown(UINT flags, CPoint pt) { (void)flags, (void)pt; }
    virtual void OnRButtonUp(UINT flags, CPoint pt) { (void)flags, (void)pt; }
    virtual void OnMouseMove(UINT flags, CPoint pt) { (void)flags, (void)pt; }
    virtual void OnTimer(UINT_PTR id) { (void)id; }
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags) { (void)ch, (void)repeat, (void)flags; }
    virtual void OnChar(UINT ch, UINT repeat, UINT flags) { (void)ch, (void)repeat, (void)flags; }
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    friend class CPaintDC;
    friend class CClientDC;
    void vBindDC(CDC& dc);  // points a DC at the window's drawing target
    void vValidate() { m_invalid = false; }

private:
    void vMakePicture(int w, int h);

    bool m_created = false;
    CWnd* m_parent = nullptr;
    CWnd* m_owner = nullptr;
    CRect m_rect;  // in the parent's client coordinates
    UINT m_id = 0;
    DWORD m_style = 0;
    CString m_text;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_invalid = true;
    CFont* m_font = nullptr;
    CBitmap m_picture;
    cairo_t* m_hostCr = nullptr;
    std::vector<stWndMessage> m_messages;
    size_t m_nextPosted = 0;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_handlers;
    std::map<UINT_PTR, std::pair<UINT, unsigned long long>> m_timers;  // id -> (period, due time)
    unsigned long long m_clock = 0;
    std::vector<std::unique_ptr<CDC>> m_dcs;
};

// The DC of a paint: on the host's context inside PaintTo, else on the
// window's picture. Marks the window painted.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    CWnd* m_pWnd;
};

// A DC on a window's client area outside a paint.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    CWnd* m_pWnd;
};

// DC over a framework-style memory picture: an off-screen CDC with its own
// bitmap of a size, white. Used for double buffering.
class CMemDC : public CDC {
public:
    CMemDC(int w, int h);
    ~CMemDC();
    CBitmap m_bitmap;
};

KVRTK_API_END
