# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktops a student may sit at, each started privately for the tests: a bare X server, an X
server with a window manager (openbox), and a Wayland compositor (sway, headless).

Each gives the student the same things: the program's windows as the desktop sees them
(caption, keyboard focus, where they lie), real keys and clicks, the paste of a text, a close
request as the window's close button makes it, and a screenshot. What the program itself says
(its controls, their texts and states) is read through the accessibility tree, the same on
every desktop."""

import json
import os
import shutil
import subprocess
import tempfile
import time
from collections import namedtuple

from Xlib import X, Xatom, display, protocol

from waiting import PATIENCE, wait_for

# One of the program's windows on the screen: `focused` when it has the keyboard; x, y, width
# and height its client area in the desktop's own (logical) coordinates.
Shown = namedtuple("Shown", "id caption focused x y width height")


def to_rgb(bgrx):
    """X's 32-bit pixels (blue, green, red, pad) as red, green, blue bytes."""
    rgb = bytearray(len(bgrx) // 4 * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    return bytes(rgb)


def log_tail(log):
    """The last of what a process has written to `log`, a file it was given as its output, for
    a failure's message."""
    log.flush()
    with open(log.name, errors="replace") as f:
        return f.read()[-2000:]


def read_ppm(data):
    """A binary PPM (P6, 8 bits) as (width, height, RGB bytes)."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    magic, width, height, top = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or top != 255:
        raise ValueError("not an 8-bit binary PPM")
    pixels = data[at + 1:at + 1 + 3 * width * height]
    if len(pixels) != 3 * width * height:
        raise ValueError("a PPM cut short")
    return width, height, pixels


class XDesktop:
    """A private Xvfb, started with -noreset so that new clients are not kept waiting; with
    manager="openbox", an EWMH window manager that decorates, places and focuses windows."""

    def __init__(self, manager=None):
        self.name = "x11" + (f"-{manager}" if manager else "")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display_name = ":" + number
        self.x = display.Display(self.display_name)
        self.root = self.x.screen().root
        atom = self.x.intern_atom
        self._pid, self._name, self._utf8 = atom("_NET_WM_PID"), atom("_NET_WM_NAME"), \
            atom("UTF8_STRING")
        self._active = atom("_NET_ACTIVE_WINDOW")
        self._env = dict(os.environ, DISPLAY=self.display_name)
        self._env.pop("WAYLAND_DISPLAY", None)
        self.manager = None
        if manager == "openbox":
            self._manager_log = tempfile.NamedTemporaryFile("w")
            self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=self._env,
                                            stdout=self._manager_log, stderr=subprocess.STDOUT)
            self._wait_for_manager()
        elif manager is not None:
            raise ValueError(f"no such window manager: {manager}")

    def _wait_for_manager(self):
        """Waits until openbox handles requests from its event loop. It claims the screen
        (_NET_SUPPORTING_WM_CHECK, even _OB_THEME) before it gets there, and what a window asks
        of it meanwhile, a map request included, may be lost: a window mapped then is never
        shown. So it is asked for a window's frame extents, again at every look, until it
        answers; a window mapped after that is managed."""
        probe = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, override_redirect=True)
        extents = self.x.intern_atom("_NET_FRAME_EXTENTS")
        request = protocol.event.ClientMessage(
            window=probe, client_type=self.x.intern_atom("_NET_REQUEST_FRAME_EXTENTS"),
            data=(32, [0, 0, 0, 0, 0]))

        def answered():
            if self.manager.poll() is not None:
                raise RuntimeError(f"openbox ended at its start ({self.manager.returncode}): "
                                   f"{log_tail(self._manager_log)}")
            if probe.get_full_property(extents, X.AnyPropertyType):
                return True
            self.root.send_event(request, event_mask=X.SubstructureRedirectMask |
                                 X.SubstructureNotifyMask)
            self.x.flush()
            return False
        wait_for(answered, what="openbox to manage the screen")
        probe.destroy()
        self.x.sync()

    def state(self):
        """The desktop's own state, for a failure's message: whether its manager still runs."""
        if not self.manager:
            return "a bare X server"
        status = self.manager.poll()
        return "openbox running" if status is None else \
            f"openbox ended ({status}): {log_tail(self._manager_log)!r}"

    def program_env(self):
        return {"DISPLAY": self.display_name, "QT_QPA_PLATFORM": "xcb"}

    def output(self):
        screen = self.x.screen()
        return screen.width_in_pixels, screen.height_in_pixels

    # --- what can be seen from outside -----------------------------------------------------

    def _clients(self, window, depth=0):
        """Windows that carry a client's properties: the top-level ones, or under a manager
        the ones inside its frames."""
        try:
            children = window.query_tree().children
        except Exception:  # the window went away meanwhile
            return
        for child in children:
            try:
                pid = child.get_full_property(self._pid, X.AnyPropertyType)
            except Exception:
                continue
            if pid is not None:
                yield child, pid.value[0]
            elif depth < 2:
                yield from self._clients(child, depth + 1)

    def windows(self, pid):
        if self.manager:
            active = self.root.get_full_property(self._active, Xatom.WINDOW)
            focus = active.value[0] if active and len(active.value) else None
        else:
            focus = self.x.get_input_focus().focus
            focus = focus.id if hasattr(focus, "id") else None
        shown = []
        for window, owner in self._clients(self.root):
            if owner != pid:
                continue
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                name = window.get_full_property(self._name, self._utf8)
                geometry = window.get_geometry()
                origin = self.root.translate_coords(window, 0, 0)
            except Exception:
                continue
            shown.append(Shown(window.id, name.value.decode() if name else "",
                               window.id == focus, origin.x, origin.y, geometry.width,
                               geometry.height))
        return shown

    def identity(self, shown):
        """What a task bar knows the window by: its class (WM_CLASS), instance and class."""
        window = self.x.create_resource_object("window", shown.id)
        return tuple(window.get_wm_class() or ())

    def grab(self, shown):
        """The window's client area as the X server holds it: (width, height, RGB bytes)."""
        window = self.x.create_resource_object("window", shown.id)
        image = window.get_image(0, 0, shown.width, shown.height, X.ZPixmap, 0xffffffff)
        return shown.width, shown.height, to_rgb(image.data)

    # --- real input ------------------------------------------------------------------------

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env=self._env)

    def key(self, *keys):
        self._xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        self._xdotool("type", "--delay", "20", "--", text)

    def hold(self, key, seconds):
        self._xdotool("keydown", key)
        time.sleep(seconds)
        self._xdotool("keyup", key)

    def hold_until(self, key, condition, what):
        self._xdotool("keydown", key)
        try:
            wait_for(condition, what=what)
        finally:
            self._xdotool("keyup", key)

    def click(self, x, y, button=1, times=1, delay_ms=80):
        self._xdotool("mousemove", str(x), str(y), "click", "--repeat", str(times),
                      "--delay", str(delay_ms), str(button))

    def mouse_down(self, x, y):
        self._xdotool("mousemove", str(x), str(y), "mousedown", "1")

    def mouse_up(self):
        self._xdotool("mouseup", "1")

    def paste(self, text):
        """Puts `text` on the clipboard and pastes it with Ctrl+V."""
        clipboard = self.x.intern_atom("CLIPBOARD")
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "1"],
                                 stdin=subprocess.PIPE, env=self._env)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        wait_for(lambda: self.x.get_selection_owner(clipboard) != X.NONE, what="the clipboard")
        self.key("ctrl+v")
        owner.wait(PATIENCE)

    def close(self, shown):
        """The request a window's close button makes. With a manager, the manager is asked
        (_NET_CLOSE_WINDOW) and asks the window in its own way; on a bare server, the window
        is asked directly, as a manager would (WM_DELETE_WINDOW)."""
        if not self.manager:
            self.ask_to_close(shown.id)
            return
        window = self.x.create_resource_object("window", shown.id)
        request = self.x.intern_atom("_NET_CLOSE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=request,
                                             data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask |
                             X.SubstructureNotifyMask)
        self.x.flush()

    def kill_client(self, shown):
        """Ends the connection of the window's program, as `xdotool windowkill` does, and as
        the program sees its display go away when the server ends or the session is left."""
        self.x.create_resource_object("window", shown.id).kill_client()
        self.x.flush()

    def ask_to_close(self, window_id):
        """Asks the window itself to close, as a manager does (WM_DELETE_WINDOW)."""
        window = self.x.create_resource_object("window", window_id)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.x.flush()

    def stop(self):
        if self.manager:
            self.manager.terminate()
            self.manager.wait(10)
            self._manager_log.close()
        self.x.close()
        self.server.terminate()
        self.server.wait(10)


class SwayDesktop:
    """sway without a screen (wlroots' headless backend), its output `scale` times as dense as
    a plain one. Keys come from a virtual keyboard (wtype), clicks from the seat's cursor over
    a virtual pointer (wayvnc's), the windows from sway's own view of them (its IPC). It
    refuses to run as root."""

    def __init__(self, scale=1):
        self.name = "wayland" if scale == 1 else f"wayland-scale{scale}"
        self.scale = scale
        self.folder = tempfile.TemporaryDirectory(prefix="e2e-sway-")
        os.chmod(self.folder.name, 0o700)
        config = os.path.join(self.folder.name, "config")
        with open(config, "w") as f:
            # Borderless windows floating at their own size, as on a desktop; sway would
            # otherwise tile each one over the whole output.
            # The same 1280x1024 logical pixels at any scale.
            f.write(f"output HEADLESS-1 resolution {1280 * scale}x{1024 * scale} scale {scale}\n"
                    "default_border none\n"
                    "default_floating_border none\n"
                    "for_window [app_id=\".*\"] floating enable\n"
                    "seat seat0 hide_cursor 0\n")
        self._env = {key: value for key, value in os.environ.items()
                     if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        self._env.update(XDG_RUNTIME_DIR=self.folder.name, WLR_BACKENDS="headless",
                         WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        self.log = open(os.path.join(self.folder.name, "sway.log"), "w")
        self.compositor = subprocess.Popen(["sway", "-c", config], env=self._env,
                                           stdin=subprocess.DEVNULL, stdout=self.log,
                                           stderr=subprocess.STDOUT)

        def sockets():
            if self.compositor.poll() is not None:
                raise RuntimeError(f"sway ended at start: {log_tail(self.log)}")
            names = os.listdir(self.folder.name)
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            shown = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            return (ipc[0], shown[0]) if ipc and shown else None
        ipc, socket = wait_for(sockets, what="sway to start")
        self.socket = os.path.join(self.folder.name, socket)
        self._env.update(SWAYSOCK=os.path.join(self.folder.name, ipc),
                         WAYLAND_DISPLAY=self.socket)
        # The headless seat has no keyboard of its own. One virtual keyboard lives as long as
        # the desktop, so that the program's keyboard stays while each key's wtype comes and
        # goes.
        self.keyboard = subprocess.Popen(["wtype", "-s", "86400000", "-k", "F24"],
                                         env=self._env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        wait_for(lambda: any(device["type"] == "keyboard"
                             for device in self._ask("get_inputs")),
                 what="the virtual keyboard")
        # Nor a pointer: without one the program is given no pointer and the seat cursor's
        # clicks reach nobody. wayvnc adds a virtual pointer to the seat while it runs; with no
        # client it captures nothing, and it listens only on a socket in the private folder.
        self.pointer = subprocess.Popen(
            ["wayvnc", "--unix-socket", "--max-fps=1", "--log-level=error",
             os.path.join(self.folder.name, "vnc.sock")],
            env=self._env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: any(seat["capabilities"] & 1 for seat in self._ask("get_seats")),
                 what="the virtual pointer")

    def state(self):
        """The desktop's own state, for a failure's message: whether the compositor still runs."""
        status = self.compositor.poll()
        return "sway running" if status is None else f"sway ended ({status}): {log_tail(self.log)!r}"

    def _ask(self, kind):
        reply = subprocess.run(["swaymsg", "-r", "-t", kind], env=self._env, check=True,
                               capture_output=True, text=True)
        return json.loads(reply.stdout)

    def _command(self, *commands):
        reply = subprocess.run(["swaymsg", "--", "; ".join(commands)], env=self._env,
                               capture_output=True, text=True)
        if reply.returncode != 0:
            raise RuntimeError(f"swaymsg {commands}: {reply.stdout}{reply.stderr}")

    def program_env(self):
        # An absolute WAYLAND_DISPLAY leaves the program its own XDG_RUNTIME_DIR.
        return {"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland"}

    def output(self):
        rect = next(o for o in self._ask("get_outputs") if o["name"] == "HEADLESS-1")["rect"]
        return rect["width"], rect["height"]

    # --- what can be seen from outside -----------------------------------------------------

    def windows(self, pid):
        shown = []

        def walk(node):
            if node.get("pid") == pid and node.get("visible"):
                rect, inner = node["rect"], node["window_rect"]
                shown.append(Shown(node["id"], node.get("name") or "", node["focused"],
                                   rect["x"] + inner["x"], rect["y"] + inner["y"],
                                   inner["width"], inner["height"]))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self._ask("get_tree"))
        return shown

    def identity(self, shown):
        """What a dock knows the window by: its app_id, the name of its desktop file."""
        found = []

        def walk(node):
            if node.get("id") == shown.id:
                found.append(node.get("app_id"))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self._ask("get_tree"))
        return tuple(found)

    def grab(self, shown):
        """The window as the compositor shows it, in device pixels: (width, height, RGB)."""
        region = f"{shown.x},{shown.y} {shown.width}x{shown.height}"
        image = subprocess.run(["grim", "-g", region, "-t", "ppm", "-"], env=self._env,
                               check=True, capture_output=True).stdout
        return read_ppm(image)

    def screenshot(self, shown, path):
        region = f"{shown.x},{shown.y} {shown.width}x{shown.height}"
        subprocess.run(["grim", "-g", region, path], env=self._env, check=True)

    # --- real input ------------------------------------------------------------------------

    def _wtype(self, *arguments, text=None):
        subprocess.run(["wtype", *arguments], env=self._env, check=True,
                       input=text.encode() if text is not None else None)

    @staticmethod
    def _keystroke(key):
        """An xdotool-style key ("Return", "ctrl+a") as wtype arguments."""
        *modifiers, name = key.split("+")
        down = [a for m in modifiers for a in ("-M", m)]
        up = [a for m in reversed(modifiers) for a in ("-m", m)]
        return [*down, "-k", name, *up]

    def key(self, *keys):
        arguments = []
        for key in keys:
            if arguments:
                arguments += ["-s", "30"]
            arguments += self._keystroke(key)
        self._wtype(*arguments)

    def type(self, text):
        self._wtype("-d", "20", "-", text=text)

    def hold(self, key, seconds):
        # One wtype for press and release: a key stays with the keyboard that pressed it.
        self._wtype("-P", key, "-s", str(int(seconds * 1000)), "-p", key)

    def hold_until(self, key, condition, what):
        # The press and its release must come from one virtual keyboard, so each hold has a
        # length given beforehand, long enough for the program's own key repeat to start; the
        # key is held again until what it does is seen, as long as the condition may take.
        def held():
            if condition():
                return True
            self.hold(key, 2.0)
            return condition()
        wait_for(held, what=what)

    def _cursor(self, x, y):
        return f"seat seat0 cursor set {x} {y}"

    def click(self, x, y, button=1, times=1, delay_ms=80):
        press = [f"seat seat0 cursor press button{button}",
                 f"seat seat0 cursor release button{button}"]
        if delay_ms == 0:
            self._command(self._cursor(x, y), *press * times)
            return
        self._command(self._cursor(x, y), *press)
        for _ in range(times - 1):
            time.sleep(delay_ms / 1000)  # the student's own pace between the clicks
            self._command(*press)

    def mouse_down(self, x, y):
        self._command(self._cursor(x, y), "seat seat0 cursor press button1")

    def mouse_up(self):
        self._command("seat seat0 cursor release button1")

    def paste(self, text):
        copied = subprocess.Popen(["wl-copy"], stdin=subprocess.PIPE, env=self._env)
        copied.communicate(text.encode(), timeout=PATIENCE)
        wait_for(lambda: subprocess.run(["wl-paste", "-n"], env=self._env, capture_output=True)
                 .stdout == text.encode(), what="the clipboard")
        self.key("ctrl+v")

    def close(self, shown):
        """What the close button of a window's decoration asks: the window, to close."""
        self._command(f"[con_id={shown.id}] kill")

    def stop(self):
        for process in (self.pointer, self.keyboard, self.compositor):
            process.terminate()
            process.wait(10)
        self.log.close()
        self.folder.cleanup()


def start(kind):
    if kind == "x11":
        return XDesktop()
    if kind == "openbox":
        return XDesktop(manager="openbox")
    if kind == "wayland":
        return SwayDesktop()
    raise ValueError(f"no such desktop: {kind}")


def needs_own_user(kind):
    """sway will not run as root: its tests run as an unprivileged user."""
    return kind == "wayland" and os.geteuid() == 0 and shutil.which("setpriv") is not None
