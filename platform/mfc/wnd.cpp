// CWnd without a window system: a client picture, a message queue per window
// and the message map that routes paint, mouse, key and timer messages.
#include "kvrtk/platform/mfc/wnd.h"

#include <algorithm>

namespace {

CWnd*& Capture() {
    static CWnd* capture = nullptr;
    return capture;
}

CPoint PointOf(LPARAM lp) { return CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); }

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (Capture() == this) Capture() = nullptr;
}

BOOL CWnd::Create(LPCTSTR /*className*/, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (m_created) return FALSE;
    m_created = true;
    m_parent = parent;
    m_rect = CRect(rect);
    m_rect.NormalizeRect();
    m_id = id;
    m_style = style;
    if (windowName) m_text = CString(windowName);
    vMakePicture(m_rect.Width(), m_rect.Height());
    m_invalid = true;
    if (OnCreate() < 0) {
        m_created = false;
        m_picture.DeleteObject();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_created) return FALSE;
    OnDestroy();
    m_created = false;
    m_timers.clear();
    if (Capture() == this) Capture() = nullptr;
    return TRUE;
}

void CWnd::vMakePicture(int w, int h) {
    m_picture.DeleteObject();
    if (w > 0 && h > 0) m_picture.CreateBitmap(w, h);  // fails, leaving no picture, when too large
}

void CWnd::GetClientRect(LPRECT rect) const {
    if (rect) *rect = CRect(0, 0, m_rect.Width(), m_rect.Height());
}

void CWnd::GetWindowRect(LPRECT rect) const {
    if (rect) *rect = m_rect;
}

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) {
    w = std::max(0, w);
    h = std::max(0, h);
    bool resized = w != m_rect.Width() || h != m_rect.Height();
    m_rect = CRect(x, y, x + w, y + h);
    if (resized) {
        vMakePicture(w, h);
        WindowProc(WM_SIZE, 0, MAKELPARAM(w, h));
    }
    if (repaint) Invalidate();
}

BOOL CWnd::ShowWindow(int cmd) {
    BOOL was = m_visible ? TRUE : FALSE;
    m_visible = cmd != SW_HIDE;
    return was;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    BOOL wasDisabled = m_enabled ? FALSE : TRUE;
    m_enabled = enable != FALSE;
    return wasDisabled;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    m_font = font;
    if (redraw) Invalidate();
}

void CWnd::ClientToScreen(LPPOINT p) const {
    if (!p) return;
    for (const CWnd* w = this; w; w = w->m_parent) {
        p->x += w->m_rect.left;
        p->y += w->m_rect.top;
    }
}

void CWnd::ScreenToClient(LPPOINT p) const {
    if (!p) return;
    for (const CWnd* w = this; w; w = w->m_parent) {
        p->x -= w->m_rect.left;
        p->y -= w->m_rect.top;
    }
}

void CWnd::Invalidate(BOOL /*erase*/) { m_invalid = true; }
void CWnd::InvalidateRect(const RECT* /*rect*/, BOOL erase) { Invalidate(erase); }

void CWnd::UpdateWindow() {
    if (m_invalid && m_created) WindowProc(WM_PAINT, 0, 0);
}

BOOL CWnd::RedrawWindow() {
    Invalidate();
    UpdateWindow();
    return TRUE;
}

BOOL CWnd::PaintTo(cairo_t* cr) {
    if (!cr || !m_created || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FALSE;
    bool invalid = m_invalid;
    m_hostCr = cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, m_rect.Width(), m_rect.Height());
    cairo_clip(cr);
    WindowProc(WM_PAINT, 0, 0);
    cairo_restore(cr);
    m_hostCr = nullptr;
    m_invalid = invalid;  // the off-screen picture was not painted
    return TRUE;
}

BOOL CWnd::SaveAsPng(const std::string& path) {
    if (!m_created || !m_picture.bIsCreated()) return FALSE;
    UpdateWindow();
    return m_picture.SaveAsPng(path);
}

void CWnd::vBindDC(CDC& dc) {
    if (m_hostCr) {
        dc.Attach(m_hostCr);
    } else if (m_picture.bIsCreated()) {
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&m_picture);
    }
    if (m_font) dc.SelectObject(m_font);
}

CDC* CWnd::GetDC() {
    auto dc = std::make_unique<CDC>();
    vBindDC(*dc);
    m_dcs.push_back(std::move(dc));
    return m_dcs.back().get();
}

int CWnd::ReleaseDC(CDC* dc) {
    auto it = std::find_if(m_dcs.begin(), m_dcs.end(), [dc](const std::unique_ptr<CDC>& d) { return d.get() == dc; });
    if (it == m_dcs.end()) return 0;
    m_dcs.erase(it);
    return 1;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    m_messages.push_back({message, wParam, lParam, false});
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    m_messages.push_back({message, wParam, lParam, true});
    return TRUE;
}

int CWnd::DispatchPosted() {
    int n = 0;
    // Handlers may post more; the index walk picks those up too.
    for (; m_nextPosted < m_messages.size(); ++m_nextPosted) {
        stWndMessage m = m_messages[m_nextPosted];
        if (!m.posted) continue;
        WindowProc(m.message, m.wParam, m.lParam);
        ++n;
    }
    return n;
}

void CWnd::ClearMessages() {
    m_messages.clear();
    m_nextPosted = 0;
}

void CWnd::vSetMessageHandler(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
    if (handler) m_handlers[message] = std::move(handler);
    else m_handlers.erase(message);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* /*unusedProc*/) {
    if (id == 0) return 0;
    m_timers[id] = {std::max<UINT>(1, elapseMs), m_clock + std::max<UINT>(1, elapseMs)};
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) { return m_timers.erase(id) ? TRUE : FALSE; }

int CWnd::FireTimers(UINT elapsedMs) {
    m_clock += elapsedMs;
    std::vector<UINT_PTR> due;
    for (auto& [id, t] : m_timers) {
        if (t.second <= m_clock) {
            due.push_back(id);
            unsigned long long periods = (m_clock - t.second) / t.first + 1;
            t.second += periods * t.first;
        }
    }
    int n = 0;
    for (UINT_PTR id : due) {
        if (!m_timers.count(id)) continue;  // killed by an earlier handler
        WindowProc(WM_TIMER, id, 0);
        ++n;
    }
    return n;
}

CWnd* CWnd::SetCapture() {
    CWnd* old = Capture();
    Capture() = this;
    return old;
}

BOOL CWnd::ReleaseCapture() {
    Capture() = nullptr;
    return TRUE;
}

CWnd* CWnd::GetCapture() { return Capture(); }

void CWnd::OnPaint() {
    CPaintDC dc(this);
    (void)dc;
}

BOOL CWnd::OnEraseBkgnd(CDC* dc) {
    if (!dc) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(rc, RGB(255, 255, 255));
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto it = m_handlers.find(message); it != m_handlers.end()) return it->second(wParam, lParam);
    UINT flags = static_cast<UINT>(wParam);
    switch (message) {
        case WM_PAINT: OnPaint(); m_invalid = false; return 0;
        case WM_ERASEBKGND: {
            CClientDC dc(this);
            return OnEraseBkgnd(&dc);
        }
        case WM_SIZE: OnSize(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
        case WM_LBUTTONDOWN: OnLButtonDown(flags, PointOf(lParam)); return 0;
        case WM_LBUTTONUP: OnLButtonUp(flags, PointOf(lParam)); return 0;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, PointOf(lParam)); return 0;
        case WM_RBUTTONDOWN: OnRButtonDown(flags, PointOf(lParam)); return 0;
        case WM_RBUTTONUP: OnRButtonUp(flags, PointOf(lParam)); return 0;
        case WM_MOUSEMOVE: OnMouseMove(flags, PointOf(lParam)); return 0;
        case WM_TIMER: OnTimer(wParam); return 0;
        case WM_KEYDOWN: OnKeyDown(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
        case WM_CHAR: OnChar(flags, LOWORD(lParam), HIWORD(lParam)); return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd) {
    if (!wnd) return;
    wnd->vBindDC(*this);
    wnd->vValidate();
}

CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd) {
    if (wnd) wnd->vBindDC(*this);
}

CMemDC::CMemDC(int w, int h) {
    CreateCompatibleDC(nullptr);
    if (m_bitmap.CreateBitmap(w, h)) SelectObject(&m_bitmap);
}

CMemDC::~CMemDC() = default;

void CWnd::vCopyPicture(CDC& picture, CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    if (dc) {
        dc->BitBlt(0, 0, rc.Width(), rc.Height(), &picture, 0, 0, SRCCOPY);
        return;
    }
    if (!GetSafeHwnd()) return;
    CClientDC own(this);
    own.BitBlt(0, 0, rc.Width(), rc.Height(), &picture, 0, 0, SRCCOPY);
}
