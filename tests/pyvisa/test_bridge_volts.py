"""The waveforms an unmodified PyVISA reads against the volts the oscilloscope bridges returned for the same
acquisitions.

Each file was written by a JVM (bridgetest.BridgeVoltsWriter) that ran one bridge against the simulated VISA
as it is when just loaded: the bridge's volts of every channel, and the messages the instrument received.
This process loads the simulated VISA afresh, sends each instrument those messages again (so that it makes
the same acquisitions, noise included), then reads every channel as a lab script does: the preamble, the
waveform in each format with query_binary_values or query_ascii_values, and the conversion by the preamble.

Run: python3 test_bridge_volts.py <path of libvisa.so> MODEL=<volts file>... (TDS2012 and MSO7104 at least)
"""
import struct
import sys
import unittest

import pyvisa

LIBRARY = None
FILES = {}
TDS = "USB0::0x0699::0x0368::C010001::INSTR"
MSO = "USB0::0x0957::0x175D::MY47000001::INSTR"


def single(value):
    """value rounded to single precision, as the TDS2012 bridge reads WFMPRE:YOFF and YMULT."""
    return struct.unpack("f", struct.pack("f", value))[0]


def read_bridge_file(path):
    volts, commands = {}, []
    with open(path) as text:
        for line in text:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "channel":
                number, *values = rest.split(" ")
                volts[int(number)] = [float(v) for v in values]
            elif kind == "command":
                commands.append(rest)
    return volts, commands


class BridgeVolts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rm = pyvisa.ResourceManager(LIBRARY)

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()

    def replay(self, name, commands):
        """The bridge's messages again, the replies to its queries read and dropped."""
        scope = self.rm.open_resource(name, write_termination="\n", read_termination=None)
        self.addCleanup(scope.close)
        scope.timeout = 2000
        for command in commands:
            scope.write(command)
            if "?" in command:
                scope.read_raw()
        scope.read_termination = "\n"
        return scope

    def assert_same(self, client, bridge, tolerance, what):
        self.assertEqual(len(client), len(bridge), what)
        worst = max(range(len(bridge)), key=lambda i: abs(client[i] - bridge[i]))
        self.assertLessEqual(abs(client[worst] - bridge[worst]), tolerance,
                             "%s: point %d, client %r, bridge %r" % (what, worst, client[worst], bridge[worst]))

    def test_tds2012_curve_in_every_encoding_is_the_bridges(self):
        bridge, commands = read_bridge_file(FILES["TDS2012"])
        self.assertEqual(sorted(bridge), [1, 2])
        scope = self.replay(TDS, commands)
        scope.write("HEADER OFF;DATA:START 1;DATA:STOP 10000")
        kinds = {("RIBINARY", 1): "b", ("RPBINARY", 1): "B", ("RIBINARY", 2): "h", ("RPBINARY", 2): "H"}
        for channel, volts in bridge.items():
            for encoding, width in list(kinds) + [("ASCII", 1), ("ASCII", 2)]:
                with self.subTest(channel=channel, encoding=encoding, width=width):
                    scope.write("DATA:SOURCE CH%d;DATA:ENCDG %s;WIDTH %d" % (channel, encoding, width))
                    pre = scope.query("WFMPRE?").split(";")
                    ymult, yzero, yoff = float(pre[12]), float(pre[13]), float(pre[14])
                    if encoding == "ASCII":
                        curve = scope.query_ascii_values("CURVE?", converter="d")
                    else:
                        curve = scope.query_binary_values("CURVE?", datatype=kinds[(encoding, width)],
                                                          is_big_endian=True, container=list)
                    self.assertEqual(len(curve), int(pre[5]))
                    # As a script converts, in double precision: the bridge's single-precision multiplier
                    # differs by its rounding, less than one part in 2**24.
                    client = [(c - yoff) * ymult + yzero for c in curve]
                    self.assertEqual(len(client), len(volts))
                    for a, b in zip(client, volts):
                        self.assertLessEqual(abs(a - b), abs(a) * 2.0 ** -24)
                    # With the bridge's rounding of the two preamble numbers, every point is the bridge's.
                    exact = [(c - single(yoff)) * single(ymult) + yzero for c in curve]
                    self.assertEqual(exact, volts)

    def test_mso7104_waveform_in_every_format_is_the_bridges(self):
        bridge, commands = read_bridge_file(FILES["MSO7104"])
        self.assertEqual(sorted(bridge), [1, 2, 3, 4])
        self.assertIn("DIGITIZE CHAN4", commands)
        scope = self.replay(MSO, commands)
        formats = [
            (":WAVEFORM:FORMAT BYTE;:WAVEFORM:UNSIGNED ON", "B", True, 0),
            (":WAVEFORM:FORMAT BYTE;:WAVEFORM:UNSIGNED OFF", "b", True, 0),
            # Words carry the levels finer than the bridge's bytes: within half a byte step of them.
            (":WAVEFORM:FORMAT WORD;:WAVEFORM:UNSIGNED ON;:WAVEFORM:BYTEORDER MSBFIRST", "H", True, 0.5),
            (":WAVEFORM:FORMAT WORD;:WAVEFORM:UNSIGNED OFF;:WAVEFORM:BYTEORDER LSBFIRST", "h", False, 0.5),
            (":WAVEFORM:FORMAT ASCII", None, True, 0.5),
        ]
        for channel, volts in bridge.items():
            for setup, datatype, big_endian, steps in formats:
                with self.subTest(channel=channel, setup=setup):
                    scope.write(":WAVEFORM:SOURCE CHAN%d;:WAVEFORM:POINTS 1000;%s" % (channel, setup))
                    pre = [float(x) for x in scope.query(":WAVEFORM:PREAMBLE?").split(",")]
                    yinc, yorg, yref = pre[7], pre[8], pre[9]
                    if datatype is None:
                        data = scope.query_binary_values(":WAVEFORM:DATA?", datatype="s", container=bytes)
                        client = [float(x) for x in data.decode().split(",")]
                    else:
                        levels = scope.query_binary_values(":WAVEFORM:DATA?", datatype=datatype,
                                                           is_big_endian=big_endian, container=list)
                        client = [(v - yref) * yinc + yorg for v in levels]
                    self.assertEqual(len(client), int(pre[2]))
                    if steps == 0:
                        byte_step = yinc
                        self.assertEqual(client, volts, "the bytes the bridge read, converted alike")
                    else:
                        self.assert_same(client, volts, steps * byte_step + byte_step / 256, setup)
        # Another acquisition is not the bridge's: its noise differs.
        scope.write("DIGITIZE CHAN1;:WAVEFORM:SOURCE CHAN1;:WAVEFORM:FORMAT BYTE;:WAVEFORM:UNSIGNED ON")
        pre = [float(x) for x in scope.query(":WAVEFORM:PREAMBLE?").split(",")]
        levels = scope.query_binary_values(":WAVEFORM:DATA?", datatype="B", container=list)
        self.assertNotEqual([(v - pre[9]) * pre[7] + pre[8] for v in levels], bridge[1])


if __name__ == "__main__":
    LIBRARY = sys.argv[1]
    pairs = [arg.split("=", 1) for arg in sys.argv[2:] if "=" in arg]
    FILES = dict(pairs)
    unittest.main(argv=sys.argv[:1] + [arg for arg in sys.argv[2:] if "=" not in arg], verbosity=2)
