package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.nio.charset.StandardCharsets;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import org.junit.jupiter.api.function.Executable;

/**
 * The texts that the simulators' control interfaces hand the JVM, whatever a test gave them: the digitizer
 * simulator's refusals quote the name they refuse in a bounded message, which must stay modified UTF-8 however the
 * bound cuts it; the VISA simulator's texts cross one byte per char, so that every byte comes back as it went.
 */
@Tag("behaviour")
class ControlTextsTest {
    /** Names long enough for any bound, of two- and three-byte sequences, and of both cut at every offset. */
    static final List<String> LONG_NAMES = List.of("\u00E9".repeat(400), "\u20AC".repeat(300), "x\u20AC".repeat(200),
            "xx\u20AC".repeat(200), "\u00E9\u20AC".repeat(200));

    /** The message is "reason: "name"", the name cut whole sequences short: only its first characters, quoted. */
    static void assertQuotesTheNameCut(String reason, String name, Executable call) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, call);
        String message = e.getMessage();
        String prefix = reason + ": \"";
        assertTrue(message.startsWith(prefix) && message.endsWith("\""), message);
        String shown = message.substring(prefix.length(), message.length() - 1);
        assertTrue(name.startsWith(shown), "not the name's first characters: " + shown);
        int bytes = message.getBytes(StandardCharsets.UTF_8).length;
        assertTrue(bytes <= 511, bytes + " bytes");
        // cut no more than one sequence short of the bound
        assertTrue(bytes + 3 > 511, bytes + " bytes: cut too soon");
    }

    @Test
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void theDigitizerSimulatorsRefusalsQuoteALongNameCutOnASequenceBoundary() {
        for (String name : LONG_NAMES) {
            assertQuotesTheNameCut("empty resource name", name, () -> AcqirisSim.install("", name));
            assertQuotesTheNameCut("unknown model", name, () -> AcqirisSim.install("PCI::BUS1::SLOT1", name));
            assertQuotesTheNameCut("no digitizer installed at", name, () -> AcqirisSim.setName(name, "N"));
            assertQuotesTheNameCut("negative nth for", name, () -> AcqirisSim.failCall(name, 0, -1));
        }
        AcqirisSim.reset();
    }

    /** Status texts with a lead byte followed by a lead byte, and one cut by the 255-byte bound. */
    @Test
    @EnabledIf("bridgetest.Bridge#isScope")
    void theVisaSimulatorsTextsComeBackByteForByte() {
        int status = Visa.FAILURE;
        for (StrayText stray : StrayText.ALL) {
            String text = Visa.text(stray.bytes());
            VisaSim.setStatusText(status, text);
            assertEquals(text.substring(0, Math.min(text.length(), 255)), VisaSim.statusText(status), stray.what());
        }
        VisaSim.reset();
    }
}
