package bridgetest;

import static bridgetest.Visa.bytes;
import static bridgetest.Visa.concat;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * What both oscilloscope bridges do alike with what VISA and the instrument give them: texts that are not
 * valid modified UTF-8, and statuses that VISA cannot describe.
 */
@Tag("behaviour")
@EnabledIf("bridgetest.Bridge#isScope")
class ScopeTest {
    final ScopeModel model = ScopeModel.underTest();
    Scope scope;

    @BeforeEach
    void onlyTheModelAttached() {
        Visa.onlyAttached(model, 100);
        scope = model.newScope();
    }

    static byte[] repeat(char c, int count) {
        return bytes(String.valueOf(c).repeat(count));
    }

    /**
     * The identification reaches setDescription with every byte that the JVM could not decode shown as '?', and
     * every valid sequence as it was: the JVM's strings take modified UTF-8, one- to three-byte sequences only.
     */
    @Test
    void bytesThatAreNotModifiedUtf8AreShownAsQuestionMarks() {
        record Reply(String what, byte[] bytes, String description) {}
        List<Reply> replies = List.of(
                new Reply("valid two- and three-byte sequences", concat(bytes("A"), new byte[] {(byte) 0xC3, (byte) 0xA9},
                        new byte[] {(byte) 0xE2, (byte) 0x82, (byte) 0xAC}, bytes("\n")), "A\u00E9\u20AC\n"),
                new Reply("a byte that begins no sequence", concat(bytes("AB"), new byte[] {(byte) 0xFF}, bytes("CD\n")),
                        "AB?CD\n"),
                new Reply("a lone continuation byte", concat(bytes("A"), new byte[] {(byte) 0x80}, bytes("B\n")), "A?B\n"),
                new Reply("a four-byte form", concat(bytes("A"),
                        new byte[] {(byte) 0xF0, (byte) 0x9F, (byte) 0x98, (byte) 0x80}, bytes("B\n")), "A????B\n"),
                new Reply("a lead byte followed by no continuation", concat(bytes("A"), new byte[] {(byte) 0xE2, 0x41},
                        bytes("\n")), "A?A\n"),
                new Reply("a sequence cut short by the end of the text", concat(bytes("A"), new byte[] {(byte) 0xC3}),
                        "A?"),
                // VISA stores 255 bytes and the terminator: the euro sign's first byte is the 255th
                new Reply("a sequence cut at the bound", concat(repeat('T', 254),
                        new byte[] {(byte) 0xE2, (byte) 0x82, (byte) 0xAC}, bytes("\n")), "T".repeat(254) + "?"),
                new Reply("a sequence that ends at the bound", concat(repeat('T', 252),
                        new byte[] {(byte) 0xE2, (byte) 0x82, (byte) 0xAC}, bytes("\n")), "T".repeat(252) + "\u20AC"));
        for (Reply reply : replies) {
            onlyTheModelAttached();
            VisaSim.overrideReply("*IDN?", reply.bytes());
            assertTrue(scope.initialize(), reply.what());
            assertEquals(List.of("setDescription:" + reply.description(), "setChannels:" + model.channels()),
                    scope.recorder().callbacks(), reply.what());
            assertEquals(reply.description(), scope.device().getDescription(), reply.what());
        }
    }

    /** The identification and VISA's text of a failure, each with the stray bytes of StrayText. */
    @Test
    void strayBytesOfTheIdentificationAndOfAStatusTextAreShownAsQuestionMarks() {
        for (StrayText stray : StrayText.ALL) {
            onlyTheModelAttached();
            VisaSim.overrideReply("*IDN?", stray.bytes());
            assertTrue(scope.initialize(), stray.what());
            assertEquals(List.of("setDescription:" + stray.shown(), "setChannels:" + model.channels()),
                    scope.recorder().callbacks(), stray.what());
            VisaSim.setStatusText(Visa.FAILURE, Visa.text(stray.bytes()));
            VisaSim.failCall("viPrintf", Visa.FAILURE, 1);
            assertEquals(stray.shown(), assertThrows(DeviceException.class, scope::configure).getMessage(), stray.what());
        }
    }

    /**
     * When VISA cannot describe a status, or describes it with nothing, the message names the failing call's
     * status, not viStatusDesc's.
     */
    @Test
    void aStatusThatVisaCannotDescribeIsNamedInTheMessage() throws DeviceException {
        String fallback = String.format("VISA status %d (0x%08X), for which the library gives no description",
                Visa.FAILURE, Visa.FAILURE);
        record Case(String what, Runnable describe) {}
        List<Case> cases = List.of(
                new Case("the description fails", () -> VisaSim.failCall("viStatusDesc", VisaSim.VI_ERROR_ALLOC, 1)),
                new Case("the description is empty", () -> VisaSim.setStatusText(Visa.FAILURE, "")));
        for (Case c : cases) {
            onlyTheModelAttached();
            assertTrue(scope.initialize());
            VisaSim.clearLogs();
            c.describe().run();
            VisaSim.failCall("viPrintf", Visa.FAILURE, 1);
            DeviceException e = assertThrows(DeviceException.class, scope::configure, c.what());
            assertEquals(fallback, e.getMessage(), c.what());
            List<String> calls = Visa.calls();
            assertEquals("viStatusDesc vi=V status=" + Visa.FAILURE, calls.get(calls.size() - 1), c.what());
        }
    }

    /** VISA's text reaches the message as the identification reaches the description, cleaned the same way. */
    @Test
    void aStatusTextThatIsNotModifiedUtf8IsShownWithQuestionMarks() {
        assertTrue(scope.initialize());
        VisaSim.setStatusText(Visa.FAILURE, Visa.text(concat(bytes("bad "), new byte[] {(byte) 0xFF, (byte) 0xC3},
                bytes(" bytes, "), new byte[] {(byte) 0xC3, (byte) 0xA9}, bytes(" kept"))));
        VisaSim.failCall("viPrintf", Visa.FAILURE, 1);
        assertEquals("bad ?? bytes, \u00E9 kept", assertThrows(DeviceException.class, scope::configure).getMessage());
    }

    @Test
    void aDescriptionGivenWithAWarningIsTheMessage() throws DeviceException {
        assertTrue(scope.initialize());
        VisaSim.failCall("viStatusDesc", Visa.WARNING, 1);
        VisaSim.failCall("viPrintf", Visa.FAILURE, 1);
        Visa.assertStatusText(Visa.FAILURE, assertThrows(DeviceException.class, scope::configure));
    }
}
