"""The simulated VISA library driven by an unmodified PyVISA (its IVI backend), as a lab script would.

Run: python3 test_simulated_visa.py <path of libvisa.so> <the source tree>
"""
import contextlib
import ctypes
import io
import os
import re
import sys
import tempfile
import threading
import time
import unittest

import pyvisa
from pyvisa import constants

LIBRARY = None
SOURCE = None
TDS = "USB0::0x0699::0x0368::C010001::INSTR"
MSO = "USB0::0x0957::0x175D::MY47000001::INSTR"
S = constants.StatusCode


def expect_status(test, status, call, *args, **kwargs):
    with test.assertRaises(pyvisa.VisaIOError) as caught:
        call(*args, **kwargs)
    test.assertEqual(caught.exception.error_code, status)


class SimulatedVisa(unittest.TestCase):
    def setUp(self):
        self.rm = pyvisa.ResourceManager(LIBRARY)
        self.opened = []

    def tearDown(self):
        for resource in self.opened:
            resource.close()
        self.rm.close()

    def open(self, name, **kwargs):
        resource = self.rm.open_resource(name, **kwargs)
        self.opened.append(resource)
        resource.clear()
        return resource

    def tds(self):
        scope = self.open(TDS, read_termination="\n", write_termination="\n")
        scope.write("*RST;*CLS;HEADER OFF")
        return scope

    def mso(self):
        scope = self.open(MSO, read_termination="\n", write_termination="\n")
        scope.write("*RST;*CLS")
        return scope

    def test_list_resources_by_expression(self):
        cases = [
            ("?*::INSTR", (TDS, MSO)),
            ("?*", (TDS, MSO)),
            ("USB?*0x0699?*", (TDS,)),
            ("usb0::0x0957::?*::instr", (MSO,)),
            ("USB0::0x0957::0x175D::MY4700000?::INSTR", (MSO,)),
            ("GPIB?*", ()),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                self.assertEqual(self.rm.list_resources(expression), expected)

    def test_resource_info_parses_and_expands_names(self):
        for name in (TDS, "usb0::1689::872::c010001::instr", "USB::0x0699::0x0368::C010001::INSTR"):
            with self.subTest(name=name):
                info = self.rm.resource_info(name)
                self.assertEqual(info.interface_type, constants.InterfaceType.usb)
                self.assertEqual(info.interface_board_number, 0)
                self.assertEqual(info.resource_class, "INSTR")
                self.assertEqual(info.resource_name, TDS)
        expect_status(self, S.error_resource_not_found, self.rm.resource_info, "USB0::0x0699::0x0368::C999999::INSTR")
        for bad in ("USB0::0x0699::C010001::INSTR", "USB0::0xZZ::0x0368::C010001::INSTR", "GPIB0::5::INSTR"):
            with self.subTest(bad=bad):
                expect_status(self, S.error_invalid_resource_name, self.rm.resource_info, bad)

    def test_attributes_of_each_instrument(self):
        cases = [
            (TDS, "Tektronix, Inc.", "TDS 2012", 0x0699, 0x0368, "C010001"),
            (MSO, "Agilent Technologies", "MSO7104A", 0x0957, 0x175D, "MY47000001"),
        ]
        for name, manufacturer, model, manufacturer_id, model_code, serial in cases:
            with self.subTest(name=name):
                scope = self.open(name)
                self.assertEqual(scope.manufacturer_name, manufacturer)
                self.assertEqual(scope.model_name, model)
                self.assertEqual(scope.manufacturer_id, manufacturer_id)
                self.assertEqual(scope.model_code, model_code)
                self.assertEqual(scope.serial_number, serial)
                self.assertEqual(scope.resource_name, name)
                self.assertEqual(scope.interface_type, constants.InterfaceType.usb)
                self.assertEqual(scope.interface_number, 0)
                self.assertEqual(scope.get_visa_attribute(constants.VI_ATTR_RSRC_CLASS), "INSTR")
                self.assertEqual(scope.io_protocol, constants.IOProtocol.normal)
                self.assertEqual(scope.get_visa_attribute(constants.VI_ATTR_TERMCHAR), 0x0A)
                self.assertFalse(scope.get_visa_attribute(constants.VI_ATTR_TERMCHAR_EN))
                self.assertTrue(scope.send_end)

    def test_attribute_values_are_kept_and_checked(self):
        scope = self.open(TDS)
        scope.timeout = 1234
        self.assertEqual(scope.timeout, 1234)
        scope.set_visa_attribute(constants.VI_ATTR_TERMCHAR, ord(";"))
        self.assertEqual(scope.get_visa_attribute(constants.VI_ATTR_TERMCHAR), ord(";"))
        scope.set_visa_attribute(constants.VI_ATTR_SUPPRESS_END_EN, 1)
        self.assertTrue(scope.get_visa_attribute(constants.VI_ATTR_SUPPRESS_END_EN))
        lib, vi = scope.visalib, scope.session
        expect_status(self, S.error_nonsupported_attribute_state, lib.set_attribute, vi, constants.VI_ATTR_TERMCHAR, 256)
        expect_status(self, S.error_nonsupported_attribute_state, lib.set_attribute, vi, constants.VI_ATTR_TERMCHAR_EN, 2)
        expect_status(self, S.error_nonsupported_attribute_state, lib.set_attribute, vi, constants.VI_ATTR_IO_PROT, 9)
        expect_status(self, S.error_attribute_read_only, lib.set_attribute, vi, constants.VI_ATTR_RSRC_NAME, 0)
        expect_status(self, S.error_attribute_read_only, lib.set_attribute, vi, constants.VI_ATTR_MANF_ID, 1)
        expect_status(self, S.error_nonsupported_attribute, lib.set_attribute, vi, constants.VI_ATTR_GPIB_PRIMARY_ADDR, 1)
        expect_status(self, S.error_nonsupported_attribute, scope.get_visa_attribute, constants.VI_ATTR_GPIB_PRIMARY_ADDR)
        self.assertEqual(scope.get_visa_attribute(constants.VI_ATTR_TERMCHAR), ord(";"), "a refused value changes nothing")

    def test_query_both_instruments(self):
        self.assertEqual(self.tds().query("*IDN?"), "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01")
        self.assertEqual(self.mso().query("*IDN?"), "AGILENT TECHNOLOGIES,MSO7104A,MY47000001,05.50.0000")

    def test_write_and_read_with_terminations(self):
        scope = self.mso()
        count = scope.write("*IDN?")
        self.assertEqual(count, len("*IDN?\n"))
        self.assertEqual(scope.read(), "AGILENT TECHNOLOGIES,MSO7104A,MY47000001,05.50.0000")
        # The reply ends at the termination character, then the next read goes on with the same message.
        scope.read_termination = ","
        scope.write("*IDN?")
        self.assertEqual(scope.read(), "AGILENT TECHNOLOGIES")
        self.assertEqual(scope.read(), "MSO7104A")
        scope.read_termination = None
        self.assertEqual(scope.read(), "MY47000001,05.50.0000\n", "END ends a read whatever the termination character")
        # Without the newline the message still ends: END goes with the last byte written.
        scope.write_termination = ""
        scope.write("*IDN?")
        self.assertTrue(scope.read().startswith("AGILENT"))

    def test_reads_in_small_chunks_and_their_statuses(self):
        scope = self.tds()
        lib, vi = scope.visalib, scope.session
        scope.write("*IDN?")
        whole = b"TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n"
        pieces, statuses = [], []
        while True:
            data, status = lib.read(vi, 7)
            pieces.append(data)
            statuses.append(status)
            if status != S.success_max_count_read:
                break
        self.assertEqual(b"".join(pieces), whole)
        self.assertTrue(all(len(p) == 7 for p in pieces[:-1]))
        self.assertEqual(statuses[-1], S.success)
        self.assertEqual(len(pieces), (len(whole) + 6) // 7)
        # The termination character, when enabled, ends a read with its own status.
        scope.set_visa_attribute(constants.VI_ATTR_TERMCHAR, ord(","))
        scope.set_visa_attribute(constants.VI_ATTR_TERMCHAR_EN, 1)
        scope.write("*IDN?")
        self.assertEqual(lib.read(vi, 100), (b"TEKTRONIX,", S.success_termination_character_read))
        self.assertEqual(lib.read(vi, 4), (b"TDS ", S.success_max_count_read))

    def test_read_bytes_of_a_curve_block(self):
        scope = self.tds()
        scope.write("DATA:ENCDG RIBINARY;WIDTH 1;START 1;STOP 100")
        scope.write("CURVE?")
        self.assertEqual(scope.read_bytes(2), b"#3")
        self.assertEqual(scope.read_bytes(3), b"100")
        data = scope.read_bytes(100)
        self.assertEqual(len(data), 100)
        self.assertEqual(scope.read_bytes(1), b"\n")

    def tds_volts(self, scope, encoding, width):
        scope.write("DATA:ENCDG %s;WIDTH %d" % (encoding, width))
        pre = scope.query("WFMPRE?").split(";")
        ymult, yzero, yoff = float(pre[12]), float(pre[13]), float(pre[14])
        self.assertEqual(int(pre[0]), width)
        if encoding == "ASCII":
            values = scope.query_ascii_values("CURVE?", converter="d")
        else:
            kind = {("RIBINARY", 1): "b", ("RPBINARY", 1): "B", ("RIBINARY", 2): "h", ("RPBINARY", 2): "H"}
            values = scope.query_binary_values("CURVE?", datatype=kind[(encoding, width)], is_big_endian=True,
                                               container=list)
        self.assertEqual(len(values), int(pre[5]))
        return [(v - yoff) * ymult + yzero for v in values]

    def test_tds2012_curve_in_every_encoding_gives_the_same_volts(self):
        scope = self.tds()
        reference = self.tds_volts(scope, "RIBINARY", 1)
        self.assertEqual(len(reference), 2500)
        self.assertGreater(max(reference) - min(reference), 0.1, "the record is a signal, not a constant")
        for encoding, width in (("RPBINARY", 1), ("RIBINARY", 2), ("RPBINARY", 2), ("ASCII", 1), ("ASCII", 2)):
            with self.subTest(encoding=encoding, width=width):
                volts = self.tds_volts(scope, encoding, width)
                self.assertEqual(len(volts), 2500)
                for a, b in zip(volts, reference):
                    self.assertAlmostEqual(a, b, places=9)
        # A part of the record is that part of the whole one.
        scope.write("DATA:START 101;STOP 200")
        self.assertEqual(self.tds_volts(scope, "RIBINARY", 1), reference[100:200])

    def mso_volts(self, scope, setup, datatype, big_endian=True):
        scope.write(setup)
        pre = [float(x) for x in scope.query(":WAVEFORM:PREAMBLE?").split(",")]
        yinc, yorg, yref = pre[7], pre[8], pre[9]
        if datatype is None:
            data = scope.query_binary_values(":WAVEFORM:DATA?", datatype="s", container=bytes)
            volts = [float(x) for x in data.decode().split(",")]
        else:
            levels = scope.query_binary_values(":WAVEFORM:DATA?", datatype=datatype, is_big_endian=big_endian,
                                               container=list)
            volts = [(v - yref) * yinc + yorg for v in levels]
        self.assertEqual(len(volts), int(pre[2]))
        return volts, yinc

    def test_mso7104_waveform_in_every_format_gives_the_same_volts(self):
        scope = self.mso()
        scope.write(":CHANNEL1:SCALE 0.5;:CHANNEL1:OFFSET 0.1;:TIMEBASE:SCALE 1E-4")
        scope.write(":DIGITIZE CHANNEL1")
        scope.write(":WAVEFORM:SOURCE CHANNEL1;:WAVEFORM:POINTS 1000")
        byte_volts, byte_step = self.mso_volts(scope, ":WAVEFORM:FORMAT BYTE;:WAVEFORM:UNSIGNED ON", "B")
        self.assertGreater(max(byte_volts) - min(byte_volts), 0.1)
        cases = [
            (":WAVEFORM:FORMAT BYTE;:WAVEFORM:UNSIGNED OFF", "b", True),
            (":WAVEFORM:FORMAT WORD;:WAVEFORM:UNSIGNED ON;:WAVEFORM:BYTEORDER MSBFIRST", "H", True),
            (":WAVEFORM:FORMAT WORD;:WAVEFORM:UNSIGNED ON;:WAVEFORM:BYTEORDER LSBFIRST", "H", False),
            (":WAVEFORM:FORMAT WORD;:WAVEFORM:UNSIGNED OFF;:WAVEFORM:BYTEORDER MSBFIRST", "h", True),
            (":WAVEFORM:FORMAT ASCII", None, True),
        ]
        for setup, datatype, big_endian in cases:
            with self.subTest(setup=setup):
                volts, _ = self.mso_volts(scope, setup, datatype, big_endian)
                for a, b in zip(volts, byte_volts):
                    self.assertLessEqual(abs(a - b), byte_step / 2 + 1e-9)
        self.assertEqual(scope.query(":WAVEFORM:BYTEORDER?"), "MSBF")
        self.assertEqual(scope.query(":WAVEFORM:UNSIGNED?"), "0")

    def test_mso7104_settings_read_back(self):
        scope = self.mso()
        scope.write(":TIMEBASE:SCALE 2E-4;:CHANNEL2:SCALE 0.2;:CHANNEL2:OFFSET -0.5;:WAVEFORM:POINTS:MODE RAW")
        self.assertAlmostEqual(float(scope.query(":TIMEBASE:SCALE?")), 2e-4)
        self.assertAlmostEqual(float(scope.query(":CHANNEL2:SCALE?")), 0.2)
        self.assertAlmostEqual(float(scope.query(":CHANNEL2:OFFSET?")), -0.5)
        self.assertEqual(scope.query(":WAVEFORM:POINTS:MODE?"), "RAW")
        scope.write(":WAVEFORM:POINTS 500")
        pre = scope.query_ascii_values(":WAVEFORM:PREAMBLE?")
        self.assertEqual(int(pre[2]), 500)
        self.assertAlmostEqual(pre[4], 10 * 2e-4 / 500, "x increment: ten divisions over the points")

    def test_timeout_raises_after_about_the_set_time(self):
        scope = self.tds()
        scope.write("SELECT:CH1 OFF")  # CURVE? of a source not displayed is never answered
        scope.timeout = 1000
        start = time.monotonic()
        expect_status(self, S.error_timeout, scope.query, "CURVE?")
        elapsed = time.monotonic() - start
        self.assertGreaterEqual(elapsed, 0.9)
        self.assertLess(elapsed, 2.5)

    def test_clear_drops_the_waiting_reply(self):
        scope = self.tds()
        scope.write("*IDN?")
        self.assertTrue(scope.stb & 0x10)
        scope.clear()
        self.assertFalse(scope.stb & 0x10)
        scope.timeout = 200
        expect_status(self, S.error_timeout, scope.read)
        self.assertTrue(scope.query("*IDN?").startswith("TEKTRONIX"), "the session works on after a clear")

    def test_status_byte(self):
        for make in (self.tds, self.mso):
            with self.subTest(instrument=make.__name__):
                scope = make()
                self.assertEqual(scope.read_stb(), 0)
                scope.write("*IDN?")
                self.assertEqual(scope.read_stb(), 0x10, "MAV while a reply waits")
                scope.read()
                self.assertEqual(scope.read_stb(), 0)
                scope.write("*ESE 32;*SRE 32")
                scope.write("NOSUCH:COMMAND")
                self.assertEqual(scope.read_stb(), 0x20 | 0x40, "ESB, and the service request it enables")
                self.assertEqual(int(scope.query("*ESR?")), 32)
                self.assertEqual(scope.read_stb(), 0)
                scope.write("*OPC")
                self.assertEqual(int(scope.query("*ESR?")) & 1, 1)

    def test_error_queue_after_an_unknown_command(self):
        mso = self.mso()
        mso.write(":NOSUCH:THING 1")
        mso.write(":TIMEBASE:SCALE 1000")
        self.assertEqual(mso.query(":SYSTEM:ERROR?"), '-113,"Undefined header"')
        self.assertEqual(mso.query(":SYSTEM:ERROR?"), '-222,"Data out of range"')
        self.assertEqual(mso.query(":SYSTEM:ERROR?"), '+0,"No error"')
        tds = self.tds()
        tds.write("NOSUCH:THING 1")
        self.assertEqual(int(tds.query("*ESR?")), 32)
        self.assertIn("113,", tds.query("ALLEV?"))
        tds.write("*ESE 300")
        self.assertEqual(int(tds.query("*ESR?")), 16, "a value out of range is an execution error")
        self.assertIn("222,", tds.query("ALLEV?"))

    def test_two_sessions_and_an_exclusive_lock(self):
        a = self.open(TDS, read_termination="\n")
        b = self.open(TDS, read_termination="\n")
        self.assertIsNone(a.lock_excl())
        self.assertEqual(a.lock_state, constants.AccessModes.exclusive_lock)
        expect_status(self, S.error_resource_locked, b.query, "*IDN?")
        start = time.monotonic()
        expect_status(self, S.error_timeout, b.lock_excl, timeout=300)
        self.assertGreaterEqual(time.monotonic() - start, 0.25)
        self.assertTrue(a.query("*IDN?").startswith("TEKTRONIX"))
        a.unlock()
        self.assertTrue(b.query("*IDN?").startswith("TEKTRONIX"))
        expect_status(self, S.error_session_not_locked, a.unlock)

    def test_shared_lock_and_nesting(self):
        a = self.open(TDS, read_termination="\n")
        b = self.open(TDS, read_termination="\n")
        c = self.open(TDS, read_termination="\n")
        lib = a.visalib
        self.assertIn(a.lock(requested_key="bench"), ("bench", b"bench"))
        self.assertIn(b.lock(requested_key="bench"), ("bench", b"bench"))
        self.assertTrue(b.query("*IDN?").startswith("TEKTRONIX"))
        expect_status(self, S.error_resource_locked, c.query, "*IDN?")
        expect_status(self, S.error_timeout, c.lock, timeout=100, requested_key="other")
        # Shared holders keep out an exclusive lock, theirs as well as another session's.
        expect_status(self, S.error_timeout, c.lock_excl, timeout=100)
        expect_status(self, S.error_timeout, a.lock_excl, timeout=100)
        self.assertEqual(lib.lock(a.session, constants.AccessModes.shared_lock, 0, "bench")[1], S.success_nested_shared)
        expect_status(self, S.error_invalid_lock_type, lib.lock, a.session, 7, 0, None)
        for session in (a, a, b):
            session.unlock()
        self.assertTrue(c.query("*IDN?").startswith("TEKTRONIX"))
        c.lock_excl()
        self.assertEqual(lib.lock(c.session, constants.AccessModes.exclusive_lock, 0, None)[1],
                         S.success_nested_exclusive)
        # A nested exclusive lock is held until it is unlocked as often as it was locked.
        c.unlock()
        expect_status(self, S.error_resource_locked, a.query, "*IDN?")
        c.unlock()
        self.assertTrue(a.query("*IDN?").startswith("TEKTRONIX"))

    def test_closing_a_session_releases_its_lock(self):
        a = self.rm.open_resource(TDS, access_mode=constants.AccessModes.exclusive_lock)
        b = self.rm.open_resource(TDS)
        self.opened.append(b)
        expect_status(self, S.error_resource_locked, b.write, "*CLS")
        a.close()
        b.write("*CLS")
        # A shared lock too, held twice.
        c = self.rm.open_resource(TDS)
        c.lock(requested_key="bench")
        c.lock(requested_key="bench")
        expect_status(self, S.error_resource_locked, b.write, "*CLS")
        c.close()
        b.write("*CLS")

    def test_a_slow_reply_holds_up_only_the_session_that_waits_for_it(self):
        # A bench whose instruments take 3 s to answer a query; the control interface of the library that
        # PyVISA loaded reads it and tells the calls in the order they ended.
        control = ctypes.CDLL(LIBRARY)
        control.visasim_command_count.restype = ctypes.c_size_t
        control.visasim_call_count.restype = ctypes.c_size_t
        self.rm.close()
        with tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False) as bench:
            bench.write("[latency]\nreply_ms = 3000\n")
        os.environ["INSTRUMENT_BENCH"] = bench.name
        try:
            control.visasim_reset()
            self.rm = pyvisa.ResourceManager(LIBRARY)
            tds = self.open(TDS, read_termination="\n", write_termination="\n", timeout=20000)
            mso = self.open(MSO, read_termination="\n", write_termination="\n", timeout=20000)
            control.visasim_clear_logs()
            replies = []
            query = threading.Thread(target=lambda: replies.append(tds.query("*IDN?")))
            query.start()
            deadline = time.monotonic() + 20
            while control.visasim_command_count() == 0 and time.monotonic() < deadline:
                time.sleep(0.01)
            mso.write("*CLS")
            self.assertEqual(tds.read_stb() & 0x10, 0, "no message available before the reply is ready")
            query.join()
            self.assertTrue(replies and replies[0].startswith("TEKTRONIX,TDS 2012,"), replies)
            ended = []
            for i in range(control.visasim_call_count()):
                line = ctypes.create_string_buffer(4096)
                length, status = ctypes.c_size_t(), ctypes.c_int32()
                control.visasim_call(ctypes.c_size_t(i), line, ctypes.c_size_t(len(line)), ctypes.byref(length),
                                     ctypes.byref(status))
                ended.append(line.value.decode().split(" count=")[0])
            # The MSO7104's write and the status byte end while the TDS2012 works on the query.
            vi, other = str(tds.session), str(mso.session)
            self.assertEqual(ended, ["viWrite vi=" + other, "viReadSTB vi=" + vi, "viWrite vi=" + vi,
                                     "viRead vi=" + vi])
        finally:
            del os.environ["INSTRUMENT_BENCH"]
            os.unlink(bench.name)
            for resource in self.opened:
                resource.close()
            self.opened = []
            self.rm.close()
            control.visasim_reset()
            self.rm = pyvisa.ResourceManager(LIBRARY)

    def test_calls_the_instruments_do_not_support(self):
        scope = self.open(TDS)
        lib, vi = scope.visalib, scope.session
        srq, queue = constants.EventType.service_request, constants.EventMechanism.queue
        raising = [
            ("in_8", (vi, 1, 0), {}), ("in_16", (vi, 1, 0), {"extended": True}), ("in_32", (vi, 1, 0), {}),
            ("in_64", (vi, 1, 0), {"extended": True}), ("out_8", (vi, 1, 0, 5), {}),
            ("out_16", (vi, 1, 0, 5), {"extended": True}), ("out_32", (vi, 1, 0, 5), {}), ("out_64", (vi, 1, 0, 5), {}),
            ("move_in_8", (vi, 1, 0, 4), {}), ("move_in_16", (vi, 1, 0, 4), {"extended": True}),
            ("move_in_32", (vi, 1, 0, 4), {}), ("move_in_64", (vi, 1, 0, 4), {}),
            ("move_out_8", (vi, 1, 0, 2, [1, 2]), {}), ("move_out_16", (vi, 1, 0, 2, [1, 2]), {}),
            ("move_out_32", (vi, 1, 0, 2, [1, 2]), {"extended": True}), ("move_out_64", (vi, 1, 0, 2, [1, 2]), {}),
            ("move", (vi, 1, 0, 1, 1, 0, 1, 4), {}), ("move_asynchronously", (vi, 1, 0, 1, 1, 0, 1, 4), {}),
            ("map_address", (vi, 1, 0, 16), {}), ("unmap_address", (vi,), {}),
            ("memory_allocation", (vi, 16), {}), ("memory_free", (vi, 0), {}),
            ("gpib_command", (vi, b"?"), {}), ("gpib_control_atn", (vi, 1), {}), ("gpib_control_ren", (vi, 1), {}),
            ("gpib_send_ifc", (vi,), {}), ("gpib_pass_control", (vi, 1, 0), {}), ("vxi_command_query", (vi, 1, 0), {}),
            ("assert_trigger", (vi, 0), {}), ("assert_interrupt_signal", (vi, 1, 0), {}),
            ("assert_utility_signal", (vi, 1), {}), ("map_trigger", (vi, 1, 2, 0), {}),
            ("unmap_trigger", (vi, 1, 2), {}),
            ("usb_control_in", (vi, 0xA1, 1, 0, 0, 2), {}), ("usb_control_out", (vi, 0x21, 1, 0, 0, b""), {}),
            ("read_to_file", (vi, "curve.bin", 1), {}), ("write_from_file", (vi, "curve.bin", 1), {}),
            ("write_asynchronously", (vi, b"*IDN?"), {}), ("terminate", (vi, 0, 0), {}),
            ("enable_event", (vi, srq, queue), {}), ("wait_on_event", (vi, srq, 0), {}),
        ]
        for name, args, kwargs in raising:
            with self.subTest(call=name, **kwargs):
                expect_status(self, S.error_nonsupported_operation, getattr(lib, name), *args, **kwargs)
        # PyVISA hands the status of these back instead of raising it.
        for name, args in (("peek_8", (vi, 0)), ("peek_16", (vi, 0)), ("peek_32", (vi, 0)), ("peek_64", (vi, 0))):
            with self.subTest(call=name):
                self.assertEqual(getattr(lib, name)(*args)[1], S.error_nonsupported_operation)
        for name in ("poke_8", "poke_16", "poke_32", "poke_64"):
            with self.subTest(call=name):
                self.assertEqual(getattr(lib, name)(vi, 0, 1), S.error_nonsupported_operation)
        self.assertEqual(lib.disable_event(vi, srq, queue), S.success_event_already_disabled)
        self.assertEqual(lib.discard_events(vi, srq, queue), S.success_queue_already_empty)
        self.assertTrue(scope.query("*IDN?").startswith("TEKTRONIX"), "the session works on")

    def test_the_readme_example_runs_as_written(self):
        with open(SOURCE + "/README.md") as readme:
            text = readme.read()
        marker = "<!-- The block below runs as written in the test visa_pyvisa_client. -->\n```python\n"
        self.assertIn(marker, text)
        block = text.split(marker, 1)[1].split("```", 1)[0]
        # The library the example names is the one of the default build; the one under test stands in for it.
        self.assertIn('"build/default/sim/libvisa.so"', block)
        block = block.replace('"build/default/sim/libvisa.so"', repr(LIBRARY))
        printed = io.StringIO()
        names = {}
        with contextlib.redirect_stdout(printed):
            exec(compile(block, "README.md", "exec"), names)
        names["tds"].close()
        shown = re.search(r"print\(rm.list_resources\(\)\)\s*# (.*)", block).group(1)
        self.assertEqual(printed.getvalue().strip(), shown, "what the example says it prints")
        self.assertEqual(len(names["curve"]), 2500)
        self.assertEqual(names["ymult"], 0.04)
        volts = names["volts"]
        self.assertEqual(volts, [(c - names["yoff"]) * 0.04 for c in names["curve"]])
        self.assertTrue(0.9 < max(volts) < 1.1 and -1.1 < min(volts) < -0.9, "channel 1: a sine of 1 V")


        statuses = []
        for header in ("drivers/visa.h", "sim/visa/vicalls.h"):
            with open(SOURCE + "/" + header) as text:
                statuses += [int(v, 16) for v in re.findall(r"\(\(ViStatus\)(0x[0-9A-Fa-f]+)\)", text.read())]
        self.assertGreater(len(statuses), 20)
        texts = {}
        for status in statuses:
            signed = status - (1 << 32) if status & 0x80000000 else status
            text, code = self.rm.visalib.status_description(self.rm.session, signed)
            self.assertEqual(code, S.success, hex(status))
            self.assertNotIn("nknown status", text, hex(status))
            self.assertNotIn(text, texts, "%s and %s share a text" % (hex(status), texts.get(text)))
            texts[text] = hex(status)


if __name__ == "__main__":
    LIBRARY = sys.argv[1]
    SOURCE = sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
