package guidecheck;

import static org.junit.jupiter.api.Assertions.assertDoesNotThrow;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * What the guide's pages name must exist: every driver function they name is one that the simulated
 * drivers know, so every name listed for failCall is accepted (the links: {@link GuideLinksTest}).
 * The pages are those of the folder in the system property "docs.folder".
 */
class GuideTest {
    static final Pattern AQDRV4_NAME = Pattern.compile("`(AcqrsD1_\\w+)");
    static final Pattern VISA_NAME = Pattern.compile("`(vi[A-Z]\\w*)");

    static Path folder() {
        String property = System.getProperty("docs.folder");
        assertTrue(property != null, "run with -Ddocs.folder=<the docs folder>");
        return Paths.get(property);
    }

    static List<Path> pages() throws IOException {
        try (Stream<Path> files = Files.list(folder())) {
            List<Path> pages = files.filter(p -> p.toString().endsWith(".md")).sorted().collect(Collectors.toList());
            assertFalse(pages.isEmpty(), "no pages in " + folder());
            return pages;
        }
    }

    static Set<String> named(Pattern pattern) throws IOException {
        Set<String> names = new TreeSet<>();
        for (Path page : pages()) {
            Matcher m = pattern.matcher(new String(Files.readAllBytes(page), StandardCharsets.UTF_8));
            while (m.find()) names.add(m.group(1));
        }
        return names;
    }

    @AfterEach
    void noFaultsLeft() {
        AcqirisSim.reset();
        VisaSim.reset();
    }

    @Test
    void everyDigitizerDriverFunctionNamedIsOneTheSimulatedDriverKnows() throws IOException {
        Set<String> names = named(AQDRV4_NAME);
        assertTrue(names.size() >= 19, "the failCall list names every function: " + names);
        for (String name : names) assertDoesNotThrow(() -> AcqirisSim.failCall(name, 0, 1), name);
        assertThrows(IllegalArgumentException.class, () -> AcqirisSim.failCall("AcqrsD1_noSuchFunction", 0, 1));
    }

    @Test
    void everyVisaFunctionNamedIsOneTheSimulatedVisaKnows() throws IOException {
        Set<String> names = named(VISA_NAME);
        assertTrue(names.size() >= 11, "the failCall list names every function: " + names);
        for (String name : names) assertDoesNotThrow(() -> VisaSim.failCall(name, 0, 1), name);
        assertThrows(IllegalArgumentException.class, () -> VisaSim.failCall("viNoSuchFunction", 0, 1));
    }

    /** A name that is no driver function is refused with the names failCall takes: the guide's. */
    @Test
    void anUnknownFunctionIsRefusedWithTheNamesTheGuideLists() throws IOException {
        refusedWithNames(() -> AcqirisSim.failCall("AcqrsD1_noSuchFunction", 0, 1), "AcqrsD1_noSuchFunction",
                named(AQDRV4_NAME));
        refusedWithNames(() -> VisaSim.failCall("viNoSuchFunction", 0, 0), "viNoSuchFunction", named(VISA_NAME));
        // Anything but printable ASCII in the name shows as '?' (one a byte of its modified UTF-8 or ISO 8859-1).
        refusedWithNames(() -> AcqirisSim.failCall("Acqrs\u00e9\u20ac\n", 0, 1), "Acqrs??????", named(AQDRV4_NAME));
        refusedWithNames(() -> VisaSim.failCall("vi\u00e9\n", 0, 1), "vi??", named(VISA_NAME));
    }

    static void refusedWithNames(Executable call, String shown, Set<String> guide) {
        String message = assertThrows(IllegalArgumentException.class, call).getMessage();
        assertTrue(message.contains("\"" + shown + "\""), message);
        String marker = "can be made to fail: ";
        assertTrue(message.contains(marker), message);
        Set<String> listed = new TreeSet<>(Arrays.asList(message.substring(message.indexOf(marker) + marker.length()).split(", ")));
        assertEquals(guide, listed, message);
    }
}
